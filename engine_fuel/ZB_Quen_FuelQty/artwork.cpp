// Artwork of the fuel quantity indicator: a round dial from 0 at the lower left, clockwise over
// the top, to 50 at the lower right, and its white needle. Every mark lies where the host turns
// the needle for its reading: the 0 and 50 marks on the needle's calibration points, the marks
// between them dividing the sweep evenly.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine_fuel/ZB_Quen_FuelQty/fuel_qty.h"

using namespace fuel_qty;

namespace {

// Pixel centres: an integer point of the records is the middle of its pixel.
constexpr double kCx = kPivot.x + 0.5, kCy = kPivot.y + 0.5;

// The screen direction of dial reading k (0 to 50), clockwise from the 0 mark to the 50 mark.
double reading_angle(double k) { return art::needle_direction(kMarks, kPivot, kFull * k / 50); }

// The bezel's rim stays clear of the bitmap's edges, whole all round.
constexpr double kBezelOuter = 147, kBezelInner = 135;
static_assert(kCy + kBezelOuter < kFaceSize - 1.5 && kCx - kBezelOuter > 1.5);
constexpr double kTickOuter = 130;

void draw_face(cairo_t* cr) {
  art::bezel(cr, kCx, kCy, kBezelOuter, kBezelInner);
  cairo_arc(cr, kCx, kCy, kBezelInner, 0, 2 * std::numbers::pi);
  art::set(cr, art::colour::bezel);
  cairo_fill(cr);
  for (int i = 0; i < 4; ++i) {
    const double a = (45 + 90 * i) * std::numbers::pi / 180, r = (kBezelOuter + kBezelInner) / 2;
    art::screw(cr, kCx + r * std::cos(a), kCy + r * std::sin(a), 4.5, 30 + 50 * i);
  }

  for (int k = 0; k <= 50; ++k) {
    const bool major = k % 10 == 0, medium = k % 5 == 0;
    const double inner = major ? 110 : medium ? 116 : 122, width = major ? 3.5 : medium ? 2.2 : 1.3;
    art::radial_tick(cr, kCx, kCy, reading_angle(k), inner, kTickOuter, width);
  }
  for (int k = 0; k <= 50; k += 10) {
    const double a = reading_angle(k) * std::numbers::pi / 180, r = 92;
    art::text(cr, kCx + r * std::cos(a), kCy + r * std::sin(a), std::to_string(k), 24);
  }

  // The needle sweeps the whole dial but the gap at the bottom between its 0 and 50 marks, so
  // the legend stands there: "TOTAL" in the narrow part near the hub, the title and the unit
  // below the 0 and 50 figures, where the gap is widest.
  art::text(cr, kCx, kCy + 52, "TOTAL", 12, art::Font::CondensedBold);
  art::text(cr, kCx, kCy + 104, "FUEL QTY", 16, art::Font::SansBold);
  art::text(cr, kCx, kCy + 123, "LB \u00d7 100", 12, art::Font::CondensedBold);
}

// A white lance from the hub to the tip, a short counterweight behind the hub, and the hub cap.
void draw_needle(cairo_t* cr) {
  constexpr double px = kNeedlePivot.x + 0.5, py = kNeedlePivot.y + 0.5;
  constexpr double tip = kNeedleWidth - 1.0, tail = 2.5;
  cairo_move_to(cr, tail, py - 4);
  cairo_line_to(cr, px, py - 3.5);
  cairo_line_to(cr, tip - 16, py - 2.2);
  cairo_line_to(cr, tip, py);
  cairo_line_to(cr, tip - 16, py + 2.2);
  cairo_line_to(cr, px, py + 3.5);
  cairo_line_to(cr, tail, py + 4);
  cairo_close_path(cr);
  art::set(cr, art::colour::marking);
  cairo_fill_preserve(cr);
  art::set(cr, art::rgb8(120, 120, 116));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);

  cairo_pattern_t* cap = cairo_pattern_create_radial(px - 3, py - 3, 0.5, px, py, 8.5);
  cairo_pattern_add_color_stop_rgb(cap, 0, 0.55, 0.56, 0.58);
  cairo_pattern_add_color_stop_rgb(cap, 1, 0.08, 0.08, 0.09);
  cairo_arc(cr, px, py, 8.5, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
  cairo_arc(cr, px, py, 8, 0, 2 * std::numbers::pi);
  art::set(cr, art::rgb8(90, 92, 96));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kFaceSize, .height = kFaceSize, .draw = draw_face},
    {.id = kNeedleId,
     .name = "needle",
     .width = kNeedleWidth,
     .height = kNeedleHeight,
     .draw = draw_needle},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
