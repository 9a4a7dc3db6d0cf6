// ZB_Quen_GearLts: the thresholds of gear_lights_cb and the lamps as drawn.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host/core/image.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Gear : public test::GaugeTest {
 protected:
  Gear() : GaugeTest({.module = "ZB_Quen_GearLts"}) {}
  double lights(double extension) {
    bench.variables.set(333, extension);
    bench.frame(*g);
    EXPECT_FALSE(g->faulted()) << g->fault;
    EXPECT_EQ(g->elements[1].element->image_flags, 0x87u);
    return result(1);
  }
};

// A display only: the mouse sends nothing.
TEST_F(Gear, MouseSendsNothing) {
  for (int x : {10, 75, 140}) click(x, 75);
  EXPECT_TRUE(bench.events.empty());
}

// Retracted (0 or less) passes through, in transit is 1, and from 16380 on the gear is down.
TEST_F(Gear, LightsFollowTheExtension) {
  // clang-format off
  const struct { double extension, picture; } cases[] = {
      {0, 0},         {1, 1},         {0.5, 1},       {16379, 1},     {16379.99, 1},
      {16380, 2},     {16380.01, 2},  {16381, 2},     {16383, 2},     {16384, 2},
      {32767, 2},     {-1, -1},       {-16384, -16384},
  };
  // clang-format on
  for (auto c : cases) EXPECT_EQ(lights(c.extension), c.picture) << c.extension;
  EXPECT_TRUE(std::signbit(lights(-0.0))) << "-0 comes back unchanged";
  const double nan = lights(kNaN);
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_EQ(std::bit_cast<uint64_t>(nan), std::bit_cast<uint64_t>(kNaN));
}

// Lamp centres: red above, green below; a lit lens is bright in its own colour.
TEST_F(Gear, LampsLightForTheirState) {
  auto draw = [&](double extension) {
    bench.variables.set(333, extension);
    return picture();
  };
  constexpr int kLampX[] = {36, 75, 114};
  const struct {
    double extension;
    bool red, green;
  } cases[] = {{0, false, false}, {8000, true, false}, {16383, false, true}, {16380, false, true}};
  for (auto c : cases) {
    const core::Image img = draw(c.extension);
    for (int x : kLampX) {
      SCOPED_TRACE(testing::Message() << "extension " << c.extension << " lamp at x " << x);
      const core::Pixel red = img.at(x + 3, 40 + 3), green = img.at(x + 3, 112 + 3);
      EXPECT_EQ(core::red(red) > 200, c.red);
      EXPECT_LT(core::green(red), 150);
      EXPECT_EQ(core::green(green) > 200, c.green);
      EXPECT_LT(core::red(green), 150);
    }
  }
  // Picture 0 is the face itself: without a picture for the value the plate looks all dark.
  const core::Image off = draw(-1), dark = draw(0);
  EXPECT_EQ(off.pixels, dark.pixels);
}

}  // namespace
