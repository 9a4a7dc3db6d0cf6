// ZB_Quen_VSI: its two needle formulas, the standalone vertical speed it refreshes
// itself, and its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "flight/ZB_Quen_VSI/vsi.h"
#include "host/core/image.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Vsi : public test::GaugeTest {
 protected:
  Vsi() : GaugeTest({.module = "ZB_Quen_VSI"}) {}
  Needle& needle() { return element<Needle>(2); }
  // The calibration tables as loaded: the main needle's and the marker's.
  std::vector<Mark> needle_rows() { return test::marks(element<Needle>(2)); }
  std::vector<Mark> marker_rows() { return test::marks(element<Needle>(3)); }
  // The result of a callback for one value of its token, after a full frame.
  double result_for(size_t element, uint32_t token, double value) {
    bench.variables.set(token, value);
    bench.frame(*g);
    EXPECT_FALSE(g->faulted()) << g->fault;
    EXPECT_EQ(g->elements[element].element->image_flags, 0x87u);
    return result(element);
  }
};

// A display only: the mouse sends nothing.
TEST_F(Vsi, MouseSendsNothing) {
  click(74, 70);
  EXPECT_TRUE(bench.events.empty());
}

// 60 * v + 6000, clamped to 0..12000: the ends are reached exactly at +-100 ft/s.
TEST_F(Vsi, MainNeedleShowsFeetPerMinuteOnTheDial) {
  // clang-format off
  const struct { double fps, expected; } cases[] = {
      {0, 6000},     {100, 12000}, {101, 12000}, {1e9, 12000}, {-100, 0},
      {-120, 0},     {40, 8400},   {-20, 4800},  {0.5, 6030},  {99.99, 6000 + 60 * 99.99},
  };
  // clang-format on
  for (auto c : cases) EXPECT_EQ(result_for(2, 556, c.fps), c.expected) << c.fps << " ft/s";
  EXPECT_TRUE(std::isnan(result_for(2, 556, kNaN)));
}

// Clamped to +-6000 ft/min; between the highest row (5000) and 6000 values pass unchanged.
TEST_F(Vsi, MarkerClampsAtTheDialsEnds) {
  // clang-format off
  const struct { double fpm, expected; } cases[] = {
      {6000, 6000},   {12000, 6000},  {6000.5, 6000}, {5500, 5500},  {-6000, -6000},
      {-12000, -6000}, {-5000, -5000}, {0, 0},        {-500, -500},
  };
  // clang-format on
  for (auto c : cases) EXPECT_EQ(result_for(3, 120, c.fpm), c.expected) << c.fpm << " ft/min";
  EXPECT_TRUE(std::isnan(result_for(3, 120, kNaN)));
}

// The overlay's binding reads the token its record names, which no variable of the store
// holds: whatever is set there, it shows its first picture.
TEST_F(Vsi, OverlayAlwaysShowsItsFirstPicture) {
  bench.variables.load_cruise();
  const uint32_t token = element<Icon>(1).var.token;
  for (double v : {1.0, 2.0, -1.0, 0.0}) {
    bench.variables.set(token, v);
    EXPECT_EQ(result_for(1, vsi::kVerticalSpeedToken, 10), 0.0) << v;
  }
}

// The main needle reads the gauge's own variable, refreshed once at each PreUpdate, never the
// needle's binding, though both carry token 556.
TEST_F(Vsi, MainNeedleReadsTheStandaloneVariable) {
  Needle* n = &needle();
  bench.variables.set(556, 10);
  n->var.value = 50;
  EXPECT_EQ(n->callback(n), 6000) << "before the first PreUpdate";
  EXPECT_TRUE(bench.lookups.empty());

  for (ServiceId other : {ServiceId::PreInstall, ServiceId::PreInitialize, ServiceId::PreDraw})
    test::service(bench, *g, other);
  bench.service(*g, 12345);
  EXPECT_TRUE(bench.lookups.empty()) << "only PreUpdate refreshes it";
  EXPECT_EQ(n->callback(n), 6000);

  test::service(bench, *g, ServiceId::PreUpdate);
  EXPECT_EQ(bench.lookups, std::vector<uint32_t>{556});
  EXPECT_EQ(n->callback(n), 6600) << "after PreUpdate, whatever the binding holds";
  n->var.value = -50;
  EXPECT_EQ(n->callback(n), 6600);

  bench.lookups.clear();
  bench.variables.set(556, -10);
  bench.frame(*g);
  EXPECT_EQ(bench.lookups, std::vector<uint32_t>{556}) << "one lookup per frame";
  EXPECT_EQ(result(2), 5400);
}

// The brightest pixel within one pixel of (x, y), by its smallest channel.
int whiteness(const core::Image& img, double x, double y) {
  int best = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const core::Pixel p = img.at(int(x) + dx, int(y) + dy);
      best = std::max(best, int(std::min({core::red(p), core::green(p), core::blue(p)})));
    }
  return best;
}

// A point at radius r from the pivot towards a calibration row's point (pixel centres).
struct Towards {
  double x, y;
};
Towards towards(const Mark& row, double r) {
  const double dx = row.x - 74, dy = row.y - 70, len = std::hypot(dx, dy);
  return {74.5 + dx * r / len, 70.5 + dy * r / len};
}

// 40 ft/s is +2400 ft/min: the white needle lies along the +2400 mark's direction, and the mark
// is drawn there; the amber marker's index stands inside the rim scale for -1000 ft/min.
TEST_F(Vsi, PictureFollowsTheVerticalSpeed) {
  auto draw = [&](double fps, double marker) {
    bench.variables.set(556, fps);
    bench.variables.set(120, marker);
    return picture();
  };
  const Mark plus2400 = needle_rows()[7];  // 8400 on the needle's scale
  const core::Image climb = draw(40, -1000), level = draw(0, 0);
  for (double r : {20.0, 35.0, 45.0}) {
    const Towards p = towards(plus2400, r);
    EXPECT_GT(whiteness(climb, p.x, p.y), 200) << "needle at radius " << r;
    EXPECT_LT(whiteness(level, p.x, p.y), 80) << "dial at radius " << r;
  }
  const Towards mark = towards(plus2400, 50);
  EXPECT_GT(whiteness(level, mark.x, mark.y), 150) << "the +2400 mark";

  const Towards rim = towards(marker_rows()[9], 53.5);  // -1000
  const core::Pixel amber = climb.at(int(rim.x), int(rim.y));
  EXPECT_GT(core::red(amber), 200);
  EXPECT_LT(core::blue(amber), 100);
  const core::Pixel no_marker = level.at(int(rim.x), int(rim.y));
  EXPECT_LT(core::red(no_marker), 120);
}

// The direction (degrees, clockwise from +x) of the amber ink on the annulus r0..r1 about the
// pivot within `window` degrees of `around`: the angular centroid of the pixels, weighted by
// how far red stands above blue (white and grey ink weigh nothing).
double amber_direction(const core::Image& img, double around, double window, double r0, double r1) {
  double sum = 0, weight = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const double dx = x + 0.5 - 74.5, dy = y + 0.5 - 70.5, r = std::hypot(dx, dy);
      if (r < r0 || r > r1) continue;
      double d = std::atan2(dy, dx) * 180 / std::numbers::pi - around;
      d -= 360 * std::round(d / 360);
      if (std::abs(d) > window) continue;
      const core::Pixel p = img.at(x, y);
      const double w = std::max(0, int(core::red(p)) - int(core::blue(p)) - 10);
      sum += w * d, weight += w;
    }
  EXPECT_GT(weight, 0) << "no amber near " << around << " degrees";
  return around + sum / weight;
}

// The marker is read on a rim scale of its own, drawn from its table: for readings on its rows
// (and -5000, between two of them), the rim mark stands in the direction the host turns the
// marker, and the marker's index, drawn by the workbench, points at that mark to within half a
// pixel at its tip. The main scale's mark for the same reading lies elsewhere, since the two
// tables differ (1000 ft/min of the marker is 1200 of the needle).
TEST_F(Vsi, MarkerReadsTrueOnItsRimScale) {
  auto draw = [&](double marker) {
    bench.variables.set(556, 0);
    bench.variables.set(120, marker);
    return picture();
  };
  const std::vector<Mark> table = marker_rows();
  auto calibrated = [&](double fpm) { return gauge::needle_degrees(table, {74, 70}, fpm); };
  constexpr double kTip = 55.7, kMark = 57.2;  // radii of the index's tip and the marks' middle
  for (double fpm : {0.0, 500.0, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 6000.0, -500.0, -1000.0,
                     -2000.0, -3000.0, -4000.0, -5000.0, -6000.0}) {
    SCOPED_TRACE(testing::Message() << fpm << " ft/min");
    const double expected = calibrated(std::min(fpm, 5000.0));
    // The face with the marker on the far side of the dial, then the marker at the reading.
    const core::Image face = draw(fpm > 0 ? -2000 : 2000), shown = draw(fpm);
    const double mark = amber_direction(face, expected, 6, 55.6, 59);
    const double index = amber_direction(shown, expected, 10, 49, 55.2);
    EXPECT_NEAR((mark - expected) * std::numbers::pi / 180 * kMark, 0, 0.1) << "mark";
    EXPECT_NEAR((index - mark) * std::numbers::pi / 180 * kTip, 0, 0.5) << "index";
  }
  // +2000 ft/min (8000 on the main needle's table): the marker's mark and the main needle's are
  // 15 degrees apart.
  const double main_2000 = gauge::needle_degrees(needle_rows(), {74, 70}, 8000);
  EXPECT_NEAR(calibrated(2000) - main_2000, 15, 1);
}

}  // namespace
