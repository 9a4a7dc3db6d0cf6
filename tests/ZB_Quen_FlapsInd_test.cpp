// ZB_Quen_FlapsInd: the clamps of the marker and of the lower needle, and the marker and needle
// as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/core/image.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Flaps : public test::GaugeTest {
 protected:
  Flaps() : GaugeTest({.module = "ZB_Quen_FlapsInd"}) {}
  void set(double flaps, double needle) {
    bench.variables.set(329, flaps);
    bench.variables.set(69, needle);
    bench.frame(*g);
    ASSERT_FALSE(g->faulted()) << g->fault;
  }
};

// A display only: the mouse sends nothing.
TEST_F(Flaps, MouseSendsNothing) {
  click(147, 100);
  EXPECT_TRUE(bench.events.empty());
}

TEST_F(Flaps, MarkerStaysOnItsTravel) {
  // clang-format off
  const struct { double flaps, expected; } cases[] = {
      {0, 0}, {8192, 8192}, {16384, 16384}, {16384.5, 16384}, {40000, 16384}, {-1, 0}, {-0.25, 0}};
  for (auto c : cases) {
    set(c.flaps, 0);
    EXPECT_EQ(result(1, 0), 0.0) << "never sideways";
    EXPECT_EQ(result(1, 1), c.expected) << c.flaps;
    EXPECT_EQ(g->elements[1].element->image_flags, 0x87u);
  }
  set(kNaN, 0);
  EXPECT_TRUE(std::isnan(result(1, 1)));
}

TEST_F(Flaps, NeedleStaysOnItsArc) {
  const struct { double value, expected; } cases[] = {
      {127, 127}, {-127, -127}, {200, 127}, {-200, -127}, {0, 0}, {127.5, 127}, {-60.5, -60.5}};
  for (auto c : cases) {
    set(0, c.value);
    EXPECT_EQ(result(2), c.expected) << c.value;
    EXPECT_EQ(g->elements[2].element->image_flags, 0x87u);
  }
  set(0, kNaN);
  EXPECT_TRUE(std::isnan(result(2)));
}

int whiteness(const core::Image& img, int x, int y) {
  const core::Pixel p = img.at(x, y);
  return std::min({core::red(p), core::green(p), core::blue(p)});
}

// The marker's bar crosses the track at row 99 for flaps 0 and 91 rows lower at 16384; the
// needle's shaft lies towards the right end of the arc for 127 and the left end for -127.
TEST_F(Flaps, PictureFollowsFlapsAndNeedle) {
  auto draw = [&](double flaps, double needle) {
    bench.variables.set(329, flaps);
    bench.variables.set(69, needle);
    return picture();
  };
  // clang-format on
  const core::Image up = draw(0, 127), down = draw(16384, -127), half = draw(8192, 0);
  for (int x : {120, 174}) {  // the bar, either side of the ring
    EXPECT_GT(whiteness(up, x, 99), 200);
    EXPECT_LT(whiteness(up, x, 190), 120);
    EXPECT_GT(whiteness(down, x, 190), 200);
    EXPECT_LT(whiteness(down, x, 99), 120);
    EXPECT_GT(whiteness(half, x, 99 + 46), 200);  // 45.5 rows down, rounded
  }
  // Along the direction of each end row, at radius 72 from the pivot.
  auto at = [](int x, int y) {
    const double dx = x - 147, dy = y - 157, len = std::hypot(dx, dy);
    return std::pair{int(147.5 + dx * 72 / len), int(157.5 + dy * 72 / len)};
  };
  const auto [rx, ry] = at(184, 239);
  const auto [lx, ly] = at(105, 233);
  const auto [cx, cy] = at(143, 249);
  EXPECT_GT(whiteness(up, rx, ry), 180);
  EXPECT_LT(whiteness(up, lx, ly), 100);
  EXPECT_GT(whiteness(down, lx, ly), 180);
  EXPECT_LT(whiteness(down, rx, ry), 100);
  EXPECT_GT(whiteness(half, cx, cy), 180);
}

}  // namespace
