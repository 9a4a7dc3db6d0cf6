// Artwork of the vertical speed indicator: the round dial, its white main needle and the amber
// rim marker. Every scale mark is placed by the main needle's calibration rows, interpolated
// between neighbouring rows as the host turns the needle, so the needle points exactly at the
// mark of every reading and each row's point has its own mark.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>

#include "flight/ZB_Quen_VSI/vsi.h"

using namespace vsi;

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Pixel centres: an integer point of the records is the middle of its pixel.
constexpr double kCx = kPivotX + 0.5, kCy = kPivotY + 0.5;

constexpr bool ascending(const Mark (&marks)[11]) {
  for (int i = 1; i < 11; ++i)
    if (!(marks[i - 1].value < marks[i].value)) return false;
  return true;
}
static_assert(ascending(kNeedleMarks), "the dial reads the main needle's rows in stored order");

// Screen direction of a dial reading in feet per minute: where the host turns the needle.
double reading_angle(double feet_per_minute) {
  return art::needle_direction(kNeedleMarks, kPivotX, kPivotY, feet_per_minute + kNeedleOffset);
}

constexpr double kBezelOuter = 70, kDialEdge = 62;
constexpr double kTickOuter = 58, kLongInner = 47, kShortInner = 52.5;
constexpr double kFigureRadius = 38.5;

// The scale: a short mark every 100 ft/min up to 1000 and every 200 beyond (so every row of the
// needle's table lies on a mark), long marks at 0, 500, 1000, 1500 and each further thousand.
void scale(cairo_t* cr) {
  for (int side : {1, -1}) {
    for (int r = 0; r <= 6000; r += r < 1000 ? 100 : 200) {
      const bool long_mark = r % 1000 == 0 || (r <= 1500 && r % 500 == 0);
      art::radial_tick(cr, kCx, kCy, reading_angle(side * r), long_mark ? kLongInner : kShortInner,
                       kTickOuter, long_mark ? 2.4 : 1.1);
    }
  }
  auto figure = [&](double angle, const char* s) {
    art::text(cr, kCx + kFigureRadius * std::cos(angle * kDeg),
              kCy + kFigureRadius * std::sin(angle * kDeg), s, 12.5, art::Font::CondensedBold);
  };
  for (int side : {1, -1}) {
    figure(reading_angle(side * 500), ".5");
    figure(reading_angle(side * 2000), "2");
    figure(reading_angle(side * 4000), "4");
  }
  // Both scales end at the right: one figure between their end marks.
  figure((reading_angle(6000) + reading_angle(-6000)) / 2, "6");
}

void draw_face(cairo_t* cr) {
  art::bezel(cr, kCx, kCy, kBezelOuter, kDialEdge);
  cairo_arc(cr, kCx, kCy, kDialEdge, 0, 2 * std::numbers::pi);
  art::set(cr, art::colour::bezel);
  cairo_fill(cr);
  scale(cr);
  art::text(cr, kCx - 19, kCy - 17, "UP", 7.5, art::Font::CondensedBold);
  art::text(cr, kCx - 19, kCy + 17, "DN", 7.5, art::Font::CondensedBold);
  art::text(cr, kCx + 14, kCy - 22, "VERTICAL", 6.5, art::Font::CondensedBold);
  art::text(cr, kCx + 14, kCy - 14, "SPEED", 6.5, art::Font::CondensedBold);
  art::text(cr, kCx + 14, kCy + 16, "1000", 6.5, art::Font::CondensedBold);
  art::text(cr, kCx + 14, kCy + 24, "FT/MIN", 6.5, art::Font::CondensedBold);
}

// A white pointer from the hub to the tip, with a short counterweight behind the hub.
void draw_needle(cairo_t* cr) {
  art::needle(cr, kNeedlePivotX + 0.5, kNeedlePivotY + 0.5, kNeedleWidth - kNeedlePivotX - 1.0,
              11, 3.4);
}

// Only the amber index at the outer end shows; it points inwards at the scale from the rim.
void draw_marker(cairo_t* cr) {
  constexpr double py = kMarkerPivotY + 0.5, tip = kMarkerPivotX + 0.5 + kTickOuter + 1;
  constexpr double base = kMarkerWidth - 0.5;
  cairo_move_to(cr, tip, py);
  cairo_line_to(cr, base, py - 4);
  cairo_line_to(cr, base, py + 4);
  cairo_close_path(cr);
  art::set(cr, art::colour::amber);
  cairo_fill_preserve(cr);
  art::set(cr, art::shade(art::colour::amber, 0.45));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kFaceSize, .height = kFaceSize, .draw = draw_face},
    {.id = kOverlayId, .name = "overlay0", .width = kFaceSize, .height = kFaceSize, .draw = draw_face},
    {.id = kOverlayId + 1, .name = "overlay1", .width = kFaceSize, .height = kFaceSize, .draw = draw_face},
    {.id = kNeedleId, .name = "needle", .width = kNeedleWidth, .height = kNeedleHeight, .draw = draw_needle},
    {.id = kMarkerId, .name = "marker", .width = kMarkerWidth, .height = kMarkerHeight, .draw = draw_marker},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
