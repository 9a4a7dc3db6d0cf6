// Artwork of the flaps position indicator: the face with its track, the two scales and the
// lower arc, the ringed marker that slides down the track, and the ring-tipped lower needle.
// The scales are laid out along the marker's travel (its ring is on the 0 mark at flaps 0 and
// on the landing mark at full travel), and the arc's marks lie in the directions of the needle's
// calibration rows, interpolated between them as the host turns the needle.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>

#include "flight/ZB_Quen_FlapsInd/flaps.h"

using namespace flaps;

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kFull = 2 * std::numbers::pi;

// Pixel centres: an integer point of the records is the middle of its pixel.
constexpr double kCx = kPivot.x + 0.5, kCy = kPivot.y + 0.5;
constexpr double kBezelOuter = 140, kDial = 125;

// The marker's ring, inside its bitmap, sits on the track's centre line.
constexpr double kRingX = kCx - kMarker.x, kRingY = kMarkerHeight / 2 + 0.5;
constexpr double kRingRadius = 13;
static_assert(kRingX > kRingRadius && kRingX + kRingRadius < kMarkerWidth);

// Flap angle in degrees at full travel; the scale reads in degrees.
constexpr double kLanding = 40, kTakeOffFrom = 15, kTakeOffTo = 25;
// Face row of the ring's centre for a flap angle.
constexpr double scale_y(double degrees) {
  return kMarker.y + kRingY + kMarkerTravel * degrees / kLanding;
}
constexpr double kTrackTop = scale_y(0) - 18, kTrackBottom = scale_y(kLanding) + 18;

// Lower needle: the ring at its outer end lies on the arc.
constexpr double kArcRadius = 90;
constexpr double kNeedleRing = 7.5;
constexpr double kWindowInner = 56, kWindowOuter = 103;  // the sector it swings in
static_assert(kNeedlePivot.x + 0.5 + kArcRadius + kNeedleRing + 1 < kNeedleWidth);

// The needle's direction for a value, as the host turns it.
double needle_angle(double value) { return art::needle_direction(kNeedleMarks, kPivot, value); }

void scales(cairo_t* cr) {
  for (int side : {-1, 1}) {
    const double inner = kCx + side * 36, outer = kCx + side * 47;
    // Take-off band: a green strip just outside the marks, between its two flap angles.
    const double band_x = side > 0 ? outer + 2 : outer - 7;
    cairo_rectangle(cr, band_x, scale_y(kTakeOffFrom), 5,
                    scale_y(kTakeOffTo) - scale_y(kTakeOffFrom));
    art::set(cr, art::colour::luminous_green);
    cairo_fill(cr);
    for (int d = 0; d <= kLanding; d += 5) {
      const bool major = d % 10 == 0;
      const double y = scale_y(d);
      art::line(cr, inner, y, major ? outer : inner + side * 6, y, major ? 2.2 : 1.3);
    }
    // Landing mark: a wedge pointing at the track.
    const double y = scale_y(kLanding);
    cairo_move_to(cr, inner, y);
    cairo_line_to(cr, outer + side * 7, y - 5);
    cairo_line_to(cr, outer + side * 7, y + 5);
    cairo_close_path(cr);
    art::set(cr, art::colour::marking);
    cairo_fill(cr);
  }
  for (int d = 0; d <= kLanding; d += 10)
    art::text(cr, kCx - 58, scale_y(d), std::to_string(d), 11, art::Font::CondensedBold,
              art::Align::Right);
  art::text(cr, kCx + 58, scale_y(0), "0", 11, art::Font::CondensedBold, art::Align::Left);
  art::text(cr, kCx + 63, (scale_y(kTakeOffFrom) + scale_y(kTakeOffTo)) / 2, "T/O", 10,
            art::Font::CondensedBold, art::Align::Left);
  art::text(cr, kCx + 63, scale_y(kLanding), "LDG", 10, art::Font::CondensedBold, art::Align::Left);
}

// The lower needle's window, a sector cut in the dial, with the dotted arc, the centre mark and
// the two end marks.
void arc(cairo_t* cr) {
  const double from = needle_angle(127) - 7, to = needle_angle(-127) + 7;
  cairo_new_path(cr);
  cairo_arc(cr, kCx, kCy, kWindowOuter, from * kDeg, to * kDeg);
  cairo_arc_negative(cr, kCx, kCy, kWindowInner, to * kDeg, from * kDeg);
  cairo_close_path(cr);
  art::set(cr, art::colour::slot);
  cairo_fill_preserve(cr);
  art::set(cr, art::rgb8(70, 72, 76));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  for (int k = -8; k <= 8; ++k) {
    if (k == 0 || std::abs(k) == 8) continue;
    const double a = needle_angle(127.0 * k / 8) * kDeg;
    cairo_arc(cr, kCx + kArcRadius * std::cos(a), kCy + kArcRadius * std::sin(a), 1.4, 0, kFull);
    art::set(cr, art::colour::marking);
    cairo_fill(cr);
  }
  art::radial_tick(cr, kCx, kCy, needle_angle(0), kArcRadius - 10, kArcRadius + 10, 2.4);
  for (double end : {-127.0, 127.0})
    art::radial_tick(cr, kCx, kCy, needle_angle(end), kArcRadius - 5, kArcRadius + 5, 2);
}

void draw_face(cairo_t* cr) {
  art::plate(cr, 2, 1, kFaceWidth - 3, kFaceHeight - 2, 22);
  for (double dx : {-129.5, 129.5})
    for (double dy : {-140.5, 140.5}) art::screw(cr, kCx + dx, kCy + dy, 5, 30 + dx + dy);
  art::bezel(cr, kCx, kCy, kBezelOuter, kDial);
  cairo_arc(cr, kCx, kCy, kDial, 0, kFull);
  art::set(cr, art::colour::bezel);
  cairo_fill(cr);

  art::text(cr, kCx, kCy - 99, "FLAPS", 13, art::Font::SansBold);
  art::recess(cr, kCx - 5, kTrackTop, 10, kTrackBottom - kTrackTop, 5, art::colour::slot);
  scales(cr);
  arc(cr);
}

// The marker: a ring round the track on a bar whose pointed ends reach the scales.
void draw_marker(cairo_t* cr) {
  constexpr double y = kRingY, h = 2.5;
  cairo_move_to(cr, 0.5, y);
  cairo_line_to(cr, 6, y - h);
  cairo_line_to(cr, kMarkerWidth - 6, y - h);
  cairo_line_to(cr, kMarkerWidth - 0.5, y);
  cairo_line_to(cr, kMarkerWidth - 6, y + h);
  cairo_line_to(cr, 6, y + h);
  cairo_close_path(cr);
  art::set(cr, art::colour::marking);
  cairo_fill_preserve(cr);
  art::set(cr, art::rgb8(90, 90, 88));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  // The ring, clear in the middle so the track shows through it.
  cairo_arc(cr, kRingX, y, kRingRadius, 0, kFull);
  art::set(cr, art::rgb8(90, 90, 88));
  cairo_set_line_width(cr, 5.5);
  cairo_stroke(cr);
  cairo_arc(cr, kRingX, y, kRingRadius, 0, kFull);
  art::set(cr, art::colour::marking);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
}

// The lower needle: a slim white pointer, pivoted out of sight above the arc, ending in a ring
// that frames the arc's mark for its value.
void draw_needle(cairo_t* cr) {
  constexpr double px = kNeedlePivot.x + 0.5, py = kNeedlePivot.y + 0.5;
  constexpr double from = px + kWindowInner, ring = px + kArcRadius;
  cairo_move_to(cr, from, py - 0.6);
  cairo_line_to(cr, ring - kNeedleRing, py - 1.3);
  cairo_line_to(cr, ring - kNeedleRing, py + 1.3);
  cairo_line_to(cr, from, py + 0.6);
  cairo_close_path(cr);
  art::set(cr, art::colour::marking);
  cairo_fill(cr);
  cairo_arc(cr, ring, py, kNeedleRing, 0, kFull);
  cairo_set_line_width(cr, 2.4);
  cairo_stroke(cr);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kFaceWidth, .height = kFaceHeight, .draw = draw_face},
    {.id = kMarkerId,
     .name = "marker",
     .width = kMarkerWidth,
     .height = kMarkerHeight,
     .draw = draw_marker},
    {.id = kNeedleId,
     .name = "needle",
     .width = kNeedleWidth,
     .height = kNeedleHeight,
     .draw = draw_needle},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
