// Artwork of the exhaust gas temperature gauge: a round face whose scale arc on the left runs
// from 0 at the bottom to 10 at the top about the needle's pivot right of the centre, the title
// and the unit on the right half, and the white needle. Every mark lies where the host turns the
// needle for its reading: the 0 and 10 marks on the needle's calibration points, the marks
// between them dividing the arc evenly, as the needle turns linearly between its two rows.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine_fuel/r52_egt/egt.h"

using namespace egt;

namespace {

// Pixel centres: an integer point of the records is the middle of its pixel.
constexpr double kPx = kPivot.x + 0.5, kPy = kPivot.y + 0.5;
constexpr double kCentre = kFaceSize / 2.0;

// The screen direction of reading k (0 to 10): from the 0 mark clockwise up to the 10 mark.
double reading_angle(double k) { return art::needle_direction(kMarks, kPivot, k); }

constexpr double kBezelOuter = 99, kBezelInner = 88;
// The marks end just beyond the needle's tip, and the figures stand outside them, on their
// marks' radii: the needle reaches every mark and covers no figure at any reading.
constexpr double kTickOuter = 87, kLongInner = 71, kShortInner = 78, kFigureRadius = 96.5;
constexpr double kNeedleTip = kNeedleWidth - 1.0 - kNeedlePivot.x - 0.5;
static_assert(kNeedleTip > kLongInner + 8 && kNeedleTip < kTickOuter - 1);

void draw_face(cairo_t* cr) {
  art::bezel(cr, kCentre, kCentre, kBezelOuter, kBezelInner);
  // A deep face: a little lighter towards the middle.
  cairo_pattern_t* face =
      cairo_pattern_create_radial(kCentre, kCentre - 20, 10, kCentre, kCentre, kBezelInner);
  const art::Colour mid = art::shade(art::colour::bezel, 1.5), rim = art::colour::bezel;
  cairo_pattern_add_color_stop_rgb(face, 0, mid.r, mid.g, mid.b);
  cairo_pattern_add_color_stop_rgb(face, 1, rim.r, rim.g, rim.b);
  cairo_arc(cr, kCentre, kCentre, kBezelInner, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, face);
  cairo_fill(cr);
  cairo_pattern_destroy(face);
  for (int i = 0; i < 4; ++i) {
    const double a = (45 + 90 * i) * std::numbers::pi / 180, r = (kBezelOuter + kBezelInner) / 2;
    art::screw(cr, kCentre + r * std::cos(a), kCentre + r * std::sin(a), 3.5, 20 + 40 * i);
  }

  // The scale: the arc's base line, a long mark at every hundred degrees, a short one between.
  const double a0 = reading_angle(0) * std::numbers::pi / 180,
               a1 = reading_angle(10) * std::numbers::pi / 180;
  cairo_arc(cr, kPx, kPy, kTickOuter - 0.75, a0, a1);
  art::set(cr, art::colour::marking);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  for (int k = 0; k <= 20; ++k) {
    const bool major = k % 2 == 0;
    art::radial_tick(cr, kPx, kPy, reading_angle(k / 2.0), major ? kLongInner : kShortInner,
                     kTickOuter, major ? 2.6 : 1.6);
  }
  for (int k = 0; k <= 10; k += 2) {
    const double a = reading_angle(k) * std::numbers::pi / 180;
    art::text(cr, kPx + kFigureRadius * std::cos(a), kPy + kFigureRadius * std::sin(a),
              std::to_string(k), 14);
  }

  // Title and unit on the right, where neither the pointer (sweeping the left half) nor the
  // short counterweight (sweeping 29 px round the pivot on the right) ever passes.
  art::text(cr, kPx + 4, kPy - 40, "EGT", 20, art::Font::SansBold);
  art::text(cr, kPx + 4, kPy + 41, "\u00b0C \u00d7 100", 11, art::Font::CondensedBold);
}

// A white lance from the pivot to the tip, a counterweight arm behind the pivot with a round
// end, and the hub cap. The needle is not lit at night: it is pure white, the most that the
// dimming leaves readable.
void draw_needle(cairo_t* cr) {
  constexpr double px = kNeedlePivot.x + 0.5, py = kNeedlePivot.y + 0.5;
  constexpr double tip = kNeedleWidth - 1.0;
  cairo_arc_negative(cr, 10, py, 3.5, 1.5 * std::numbers::pi, 0.5 * std::numbers::pi);
  cairo_line_to(cr, px, py + 3);
  cairo_line_to(cr, tip - 12, py + 1.8);
  cairo_line_to(cr, tip, py);
  cairo_line_to(cr, tip - 12, py - 1.8);
  cairo_line_to(cr, px, py - 3);
  cairo_close_path(cr);
  art::set(cr, art::rgb8(255, 255, 255));
  cairo_fill_preserve(cr);
  art::set(cr, art::rgb8(150, 150, 148));
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);

  auto disc = [cr](double x, double y, double r) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x - r / 3, y - r / 3, 0.3, x, y, r);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.56, 0.58);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.08, 0.08, 0.09);
    cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  };
  disc(px, py, 6.5);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId,
     .name = "face",
     .width = kFaceSize,
     .height = kFaceSize,
     .depth = art::Depth::Rgb24,
     .draw = draw_face},
    {.id = kNeedleId,
     .name = "needle",
     .width = kNeedleWidth,
     .height = kNeedleHeight,
     .draw = draw_needle},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
