// ZB_Quen_Radiocompass: its bitmaps, and its needle pointing at the station's bearing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "navigation/ZB_Quen_Radiocompass/radiocompass.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kBearing = 39;

class RadioCompass : public test::GaugeTest {
 protected:
  RadioCompass() : GaugeTest({.module = "ZB_Quen_Radiocompass"}) {}
  const Needle& needle() const { return element<Needle>(1); }
  // The gauge by day with the needle at the bearing (none for NaN).
  core::Image render(double bearing) {
    bench.variables.set(kBearing, bearing);
    return picture();
  }
};

TEST_F(RadioCompass, BitmapsHaveTheirIdsSizesAndDepth) {
  namespace r = radiocompass;
  test::expect_bitmaps(*m, {{r::kFaceId, r::kFaceWidth, r::kFaceHeight, 8},
                            {r::kNeedleId, r::kNeedleWidth, r::kNeedleHeight, 8}});
}

// The needle hands the bearing over as it is, outside the table's range and NaN included.
TEST_F(RadioCompass, NeedlePassesTheBearingThrough) {
  // clang-format off
  const double values[] = {0, 35, 90, 359, 359.9, 360, -5, 1234.5, -0.0, 1e300,
                           std::numeric_limits<double>::infinity(), kNaN};
  // clang-format on
  for (double v : values) {
    bench.variables.set(kBearing, v);
    bench.frame(*g);
    const double r = result(1);
    EXPECT_EQ(std::memcmp(&r, &v, sizeof v), 0) << v << " gave " << r;
  }
  EXPECT_TRUE(needle().header.image_flags & image_flags::kBright);
}

TEST_F(RadioCompass, MouseSendsNothing) {
  for (int x = 0; x < 302; x += 37)
    for (int y = 0; y < 297; y += 37) {
      bench.press(*g, x, y);
      bench.advance(0.5);
      bench.release(*g);
    }
  EXPECT_TRUE(bench.events.empty());
}

// The needle's head (beyond the reach of its counterweight) points at the bearing, clockwise
// from the top: a NaN draws no needle, so the pixels that change are the needle's.
TEST_F(RadioCompass, NeedlePointsAtTheBearing) {
  const core::Image none = render(kNaN);
  constexpr double cx = 152.5, cy = 152.5;
  for (double bearing : {0.0, 90.0, 180.0, 270.0, 359.0, 35.0, 225.0}) {
    const core::Image img = render(bearing);
    double sx = 0, sy = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (std::hypot(dx, dy) > 70 && img.at(x, y) != none.at(x, y)) sx += dx, sy += dy;
      }
    ASSERT_TRUE(sx != 0 || sy != 0) << bearing;
    double d = std::atan2(sx, -sy) * 180 / std::numbers::pi;
    d = std::fmod(d - bearing + 720 + 180, 360.0) - 180;
    EXPECT_LT(std::abs(d), 2.0) << "bearing " << bearing << " is off by " << d;
  }
}

// The needle turns all the way round, so the title is on the bezel, beyond the reach of the
// pointer and of the counterweight: at no bearing does the needle change a pixel of the
// bezel's lower quarter, where the title's letters stand.
TEST_F(RadioCompass, NeedleNeverCoversTheTitle) {
  const core::Image none = render(kNaN);
  constexpr double cx = 152.5, cy = 152.5;
  std::vector<std::pair<int, int>> title;
  int letters = 0;
  for (int y = 0; y < none.height; ++y)
    for (int x = 0; x < none.width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, r = std::hypot(dx, dy);
      const double a = std::atan2(dy, dx) * 180 / std::numbers::pi;
      if (r < 128 || r > 143 || a < 50 || a > 130) continue;
      title.push_back({x, y});
      letters += core::red(none.at(x, y)) > 140;
    }
  EXPECT_GT(letters, 150) << "the title's light pixels on the bezel";
  for (int bearing = 0; bearing < 360; ++bearing) {
    const core::Image img = render(bearing);
    for (auto [x, y] : title)
      ASSERT_EQ(img.at(x, y), none.at(x, y)) << "bearing " << bearing << " at " << x << "," << y;
  }
}

}  // namespace
