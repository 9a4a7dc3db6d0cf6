// Artwork of the vertical speed indicator: the round dial on its plate, its white main needle and
// the amber rim marker. The two pointers have calibration tables of their own that do not agree
// (the marker's 1000 ft/min lies where the needle's 1200 does), so each is read on a scale of its
// own: the white main scale, placed by the main needle's rows, and a narrow amber rim scale on
// the bezel, placed by the marker's rows. Both are interpolated between neighbouring rows as the
// host turns the pointers, so each points exactly at the mark of its reading on its own scale.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>

#include "flight/ZB_Quen_VSI/vsi.h"

using namespace vsi;

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Pixel centres: an integer point of the records is the middle of its pixel.
constexpr double kCx = kPivot.x + 0.5, kCy = kPivot.y + 0.5;

constexpr bool ascending(const gauge::Mark (&marks)[11]) {
  for (int i = 1; i < 11; ++i)
    if (!(marks[i - 1].value < marks[i].value)) return false;
  return true;
}
static_assert(ascending(kNeedleMarks), "the dial reads the main needle's rows in stored order");

// Screen direction of a dial reading in feet per minute: where the host turns the needle.
double reading_angle(double feet_per_minute) {
  return art::needle_direction(kNeedleMarks, kPivot, feet_per_minute + kNeedleOffset);
}

// Screen direction of a rim marker reading in feet per minute: where the host turns the marker.
double marker_angle(double feet_per_minute) {
  return art::needle_direction(kMarkerMarks, kPivot, feet_per_minute);
}

constexpr double kBezelOuter = 70, kDialEdge = 56;
constexpr double kTickOuter = 53, kLongInner = 43, kShortInner = 48;
constexpr double kFigureRadius = 34;
// The rim scale on a flat ring around the dial: amber marks from the dial's edge outwards and
// figures beyond them; the marker's index stands in the gap between the two scales and points
// out at it.
constexpr double kRimInner = kDialEdge - 0.5, kRimLong = 59.2, kRimShort = 58, kRimFigure = 64.2;
constexpr double kRimRing = 68.6;  // the flat ring's outer edge; the bezel shows beyond it
constexpr double kMarkerTip = kRimInner + 0.2, kMarkerBase = kTickOuter - 2.5;
// The main needle's tip reaches into the long marks.
static_assert(kNeedleWidth - kNeedlePivot.x - 1 > kLongInner + 4);

// The scale: a short mark every 100 ft/min up to 1000 and every 200 beyond (so every row of the
// needle's table lies on a mark), long marks at 0, 500, 1000, 1500 and each further thousand.
void scale(cairo_t* cr) {
  for (int side : {1, -1}) {
    for (int r = 0; r <= 6000; r += r < 1000 ? 100 : 200) {
      const bool long_mark = r % 1000 == 0 || (r <= 1500 && r % 500 == 0);
      art::radial_tick(cr, kCx, kCy, reading_angle(side * r), long_mark ? kLongInner : kShortInner,
                       kTickOuter, long_mark ? 2.4 : 1.4);
    }
  }
  auto figure = [&](double angle, const char* s) {
    art::text(cr, kCx + kFigureRadius * std::cos(angle * kDeg),
              kCy + kFigureRadius * std::sin(angle * kDeg), s, 12.5, art::Font::CondensedBold);
  };
  figure(reading_angle(0), "0");
  for (int side : {1, -1}) {
    for (int k : {1, 2, 3, 4}) figure(reading_angle(side * k * 1000), std::to_string(k).c_str());
  }
  // Both scales end at the right: one figure between their end marks.
  figure((reading_angle(6000) + reading_angle(-6000)) / 2, "6");
}

// The rim scale, in thousands of feet per minute: a mark at every row of the marker's table
// (short at the half thousands), one at -5000 where the marker passes between its rows, and a
// figure at each whole thousand up to 4 either way. Readings from 5000 to 6000 stay on the 5000
// mark, the marker's highest row.
void rim_scale(cairo_t* cr) {
  const art::Colour ink = art::colour::amber;
  for (const gauge::Mark& m : kMarkerMarks) {
    const bool half = int(m.value) % 1000 != 0;
    art::radial_tick(cr, kCx, kCy, marker_angle(m.value), kRimInner, half ? kRimShort : kRimLong,
                     half ? 1.4 : 1.6, ink);
  }
  art::radial_tick(cr, kCx, kCy, marker_angle(-5000), kRimInner, kRimShort, 1.4, ink);
  for (int side : {1, -1})
    for (int k = 1; k <= 4; ++k) {
      const double a = marker_angle(side * k * 1000) * kDeg;
      art::text(cr, kCx + kRimFigure * std::cos(a), kCy + kRimFigure * std::sin(a),
                std::to_string(k), 10, art::Font::CondensedBold, art::Align::Centre, ink);
    }
}

// The flat ring over the bezel's inner slope that carries the rim scale, nearly black, so that it
// stays so lit at night, and opaque, so that the marks keep their smooth edges on the overlay.
void rim_ring(cairo_t* cr) {
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_arc(cr, kCx, kCy, kRimRing, 0, 2 * std::numbers::pi);
  cairo_new_sub_path(cr);
  cairo_arc(cr, kCx, kCy, kDialEdge, 0, 2 * std::numbers::pi);
  art::set(cr, art::rgb8(14, 14, 15));
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// The dial's markings: the rim scale on its ring, the main scale and the legends.
void markings(cairo_t* cr) {
  rim_ring(cr);
  rim_scale(cr);
  scale(cr);
  // The legends slightly emboldened, so that their thin strokes stay whole on the overlay.
  auto legend = [cr](double dx, double dy, const char* s, double size) {
    art::text(cr, kCx + dx, kCy + dy, s, size, art::Font::CondensedBold, art::Align::Centre,
              art::colour::marking, 0.35);
  };
  legend(-15, -13, "UP", 7.5);
  legend(-15, 13, "DN", 7.5);
  legend(11, -15, "VERTICAL", 6.5);
  legend(11, -8, "SPEED", 6.5);
  legend(11, 9, "1000", 6.5);
  legend(11, 16, "FT/MIN", 6.5);
}

void draw_face(cairo_t* cr) {
  art::plate(cr, 0.5, 0.5, kFaceSize - 1, kFaceSize - 1, 12);
  art::screw(cr, 9.5, 9.5, 3.6, 40);
  art::screw(cr, kFaceSize - 9.5, 9.5, 3.6, 110);
  art::screw(cr, 9.5, kFaceSize - 9.5, 3.6, 70);
  art::screw(cr, kFaceSize - 9.5, kFaceSize - 9.5, 3.6, 150);
  art::bezel(cr, kCx, kCy, kBezelOuter, kDialEdge);
  cairo_arc(cr, kCx, kCy, kDialEdge, 0, 2 * std::numbers::pi);
  art::set(cr, art::colour::bezel);
  cairo_fill(cr);
  markings(cr);
}

// The overlay, which is drawn lit at night: the markings alone, as luminous paint on the face,
// whose dial and case stay dimmed at night like every other gauge's (the rim's ring is all but
// black in either light).
void draw_overlay(cairo_t* cr) { markings(cr); }

// A white pointer from the hub to the tip, with a short counterweight behind the hub.
void draw_needle(cairo_t* cr) {
  art::needle(cr, kNeedlePivot.x + 0.5, kNeedlePivot.y + 0.5, kNeedleWidth - kNeedlePivot.x - 1.0,
              11, 3.4);
}

// Only the amber index at the outer end shows, between the main scale and the rim scale; it
// points outwards at the rim scale.
void draw_marker(cairo_t* cr) {
  constexpr double px = kMarkerPivot.x + 0.5, py = kMarkerPivot.y + 0.5;
  constexpr double tip = px + kMarkerTip, base = px + kMarkerBase;
  static_assert(tip < kMarkerWidth);
  cairo_move_to(cr, tip, py);
  cairo_line_to(cr, base, py - 3.8);
  cairo_line_to(cr, base, py + 3.8);
  cairo_close_path(cr);
  art::set(cr, art::colour::amber);
  cairo_fill_preserve(cr);
  art::set(cr, art::shade(art::colour::amber, 0.45));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kFaceSize, .height = kFaceSize, .draw = draw_face},
    {.id = kOverlayId,
     .name = "overlay0",
     .width = kFaceSize,
     .height = kFaceSize,
     .draw = draw_overlay},
    {.id = kOverlayId + 1,
     .name = "overlay1",
     .width = kFaceSize,
     .height = kFaceSize,
     .draw = draw_overlay},
    {.id = kNeedleId,
     .name = "needle",
     .width = kNeedleWidth,
     .height = kNeedleHeight,
     .draw = draw_needle},
    {.id = kMarkerId,
     .name = "marker",
     .width = kMarkerWidth,
     .height = kMarkerHeight,
     .draw = draw_marker},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
