// Artwork of the airspeed indicator: a round dial on a plate, marks every 10 knots with figures
// every 20, the coloured arcs, and a white needle. Every mark lies where the host turns the
// needle for its speed: its direction comes from the needle's own calibration marks.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>

#include "airspeed.h"

using namespace airspeed;

namespace {

constexpr double kDeg = std::numbers::pi / 180;
// Pixel centres: an integer point of the records is the middle of its pixel.
constexpr double kCx = kPivot.x + 0.5, kCy = kPivot.y + 0.5;
constexpr double kBezelOuter = 76, kDialEdge = 68;
constexpr double kTickOuter = 64, kLongInner = 53, kShortInner = 58, kFigureRadius = 42;

// The screen direction in degrees in which the needle points for `knots`.
double direction(double knots) { return art::needle_direction(kMarks, kPivot, knots); }

// A band along the dial's edge from one speed to another.
void arc(cairo_t* cr, double from, double to, double inner, double outer, art::Colour c) {
  cairo_new_path(cr);
  cairo_arc(cr, kCx, kCy, outer, direction(from) * kDeg, direction(to) * kDeg);
  cairo_arc_negative(cr, kCx, kCy, inner, direction(to) * kDeg, direction(from) * kDeg);
  cairo_close_path(cr);
  art::set(cr, c);
  cairo_fill(cr);
}

void draw_face(cairo_t* cr) {
  art::plate(cr, 0.5, 0.5, kFaceSize - 1, kFaceSize - 1, 12);
  art::screw(cr, 9.5, 9.5, 3.6, 30);
  art::screw(cr, kFaceSize - 9.5, 9.5, 3.6, 100);
  art::screw(cr, 9.5, kFaceSize - 9.5, 3.6, 60);
  art::screw(cr, kFaceSize - 9.5, kFaceSize - 9.5, 3.6, 140);
  art::bezel(cr, kCx, kCy, kBezelOuter, kDialEdge);
  cairo_arc(cr, kCx, kCy, kDialEdge, 0, 2 * std::numbers::pi);
  art::set(cr, art::colour::bezel);
  cairo_fill(cr);
  arc(cr, kFlapsFrom, kFlapsTo, kTickOuter - 9, kTickOuter - 6, art::colour::marking);
  arc(cr, kGreenFrom, kGreenTo, kTickOuter - 4, kTickOuter, art::colour::green);
  arc(cr, kGreenTo, kYellowTo, kTickOuter - 4, kTickOuter, art::colour::amber);
  for (int knots = 40; knots <= kMaxKnots; knots += 10) {
    const bool long_mark = knots % 20 == 0;
    art::radial_tick(cr, kCx, kCy, direction(knots), long_mark ? kLongInner : kShortInner,
                     kTickOuter, long_mark ? 2.2 : 1.2);
    if (long_mark) {
      const double a = direction(knots) * kDeg;
      art::text(cr, kCx + kFigureRadius * std::cos(a), kCy + kFigureRadius * std::sin(a),
                std::to_string(knots), 10, art::Font::CondensedBold);
    }
  }
  art::radial_tick(cr, kCx, kCy, direction(kNeverExceed), kLongInner, kTickOuter, 2.6,
                   art::colour::red);
  art::text(cr, kCx, kCy - 20, "AIRSPEED", 7, art::Font::CondensedBold);
  art::text(cr, kCx, kCy + 22, "KNOTS", 7, art::Font::CondensedBold);
}

// A white pointer lying along +x from its hub, as the host turns needle bitmaps.
void draw_needle(cairo_t* cr) {
  art::needle(cr, kNeedlePivot.x + 0.5, kNeedlePivot.y + 0.5, kNeedleWidth - kNeedlePivot.x - 1.0,
              12, 3.4);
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
