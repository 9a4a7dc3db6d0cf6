// ZB_Quen_FuelValves: its bitmaps, the handles following their valves, the click areas, and a
// valve worked through the response model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support.h"

namespace {

using namespace gauge;

// Each valve's handle (its first picture and its place on the strip), the valve's variable,
// the event a click sends, and the click area.
struct Valve {
  uint32_t bitmap;
  int x;
  uint32_t token;
  uint32_t event;
  Box area;
};

// clang-format off
constexpr Valve kValves[] = {
    {0x1200, 70, 895, 66494, {79, 16, 19, 34}},
    {0x1300, 113, 896, 66495, {123, 12, 19, 43}},
    {0x1400, 156, 897, 66496, {166, 11, 19, 43}},
    {0x1500, 201, 898, 66497, {209, 11, 21, 43}},
};
// clang-format on

class FuelValves : public test::GaugeTest {
 protected:
  FuelValves() : GaugeTest({.module = "ZB_Quen_FuelValves"}) {}
  const Icon& handle(int valve) const { return element<Icon>(valve + 1); }
};

// The face, and two pictures per handle, the four pairs alike.
TEST_F(FuelValves, BitmapsHaveTheirIdsSizesAndDepths) {
  auto face = test::bitmap_info(*m, 0x100);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->width, 300);
  EXPECT_EQ(face->height, 80);
  EXPECT_EQ(face->bits, 8);
  auto first = test::bitmap_info(*m, 0x1200), second = test::bitmap_info(*m, 0x1201);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->bytes, second->bytes);
  for (const Valve& v : kValves) {
    for (unsigned picture : {0u, 1u}) {
      SCOPED_TRACE(v.bitmap + picture);
      auto info = test::bitmap_info(*m, v.bitmap + picture);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->width, 42);
      EXPECT_EQ(info->height, 59);
      EXPECT_EQ(info->bits, 8);
      EXPECT_EQ(info->bytes, (picture ? second : first)->bytes);
    }
    EXPECT_FALSE(test::bitmap_info(*m, v.bitmap + 2));
  }
}

// The standard callback: the valve's value unchanged, Bright set.
TEST_F(FuelValves, HandlesShowTheirValvesUnchanged) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (double v : {0.0, 1.0, 2.0, -1.0, 0.5, kNaN}) {
    for (int i = 0; i < 4; ++i) bench.variables.set(kValves[i].token, i == 2 ? 1 - v : v);
    bench.frame(*g);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i + 1);
      const double want = i == 2 ? 1 - v : v;
      EXPECT_TRUE(test::same(result(i + 1), want)) << result(i + 1);
      EXPECT_EQ(handle(i).header.image_flags, 0x87u);
    }
  }
}

// Each box sends its own valve's event once per click, with value 0, whatever the handle shows;
// outside the boxes nothing is sent.
TEST_F(FuelValves, ClicksSendTheValveEvents) {
  // clang-format off
  const struct { int x, y; int valve; } cases[] = {
      {88, 33, 0},   {79, 16, 0},   {97, 49, 0},   {132, 33, 1},  {130, 14, 1},
      {123, 54, 1},  {175, 33, 2},  {166, 11, 2},  {184, 53, 2},  {219, 33, 3},
      {229, 53, 3},  {209, 11, 3},
      {85, 14, -1},   // on valve 1's handle, above its shorter box
      {85, 50, -1},   // just below it
      {110, 30, -1},  // between valves 1 and 2
      {200, 30, -1},  // between valves 3 and 4
      {20, 40, -1},   {280, 33, -1}, {150, 70, -1}, {78, 33, -1}, {231, 33, -1},
  };
  // clang-format on
  for (double shown : {0.0, 1.0}) {
    for (const Valve& v : kValves) bench.variables.set(v.token, shown);
    bench.frame(*g);
    for (auto c : cases) {
      SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") showing " << shown);
      bench.events.clear();
      click(c.x, c.y);
      click(c.x, c.y);
      if (c.valve < 0) {
        EXPECT_TRUE(bench.events.empty());
        continue;
      }
      ASSERT_EQ(bench.events.size(), 2u);
      for (const auto& e : bench.events) {
        EXPECT_EQ(e.id, kValves[c.valve].event);
        EXPECT_EQ(e.value, 0u);
      }
    }
  }
  // A click changes no picture by itself.
  bench.frame(*g);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(result(i + 1), 1.0);
}

// With the simulator's answer on, a click toggles the valve and the next frame shows the other
// picture: the closed handle stands out of its socket, past the top of the bar, the open one
// does not.
class FuelValvesResponse : public test::GaugeTest {
 protected:
  FuelValvesResponse() : GaugeTest({.module = "ZB_Quen_FuelValves", .response_model = true}) {}
};

TEST_F(FuelValvesResponse, ClickingAHandleTogglesItsPicture) {
  for (const Valve& v : kValves) bench.variables.set(v.token, 0);
  auto handle_top_shows = [&](int valve) {
    return core::alpha(picture().at(kValves[valve].x + 21, 11)) != 0;
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(handle_top_shows(i));
  click(132, 33);  // valve 2
  EXPECT_EQ(bench.variables.get(896), 1);
  bench.frame(*g);
  EXPECT_EQ(result(2), 1);
  EXPECT_FALSE(handle_top_shows(1));
  for (int i : {0, 2, 3}) EXPECT_TRUE(handle_top_shows(i));
  click(132, 33);
  EXPECT_EQ(bench.variables.get(896), 0);
  EXPECT_TRUE(handle_top_shows(1));
}

// The legend strip under the handles, seen with every handle in either picture: a white
// engine number under each click area, in order, and at the ends the two positions, "OPEN" in
// green on the left and "SHUT" in amber on the right.
TEST_F(FuelValves, EachHandleHasItsEngineNumberAndTheEndsSayOpenAndShut) {
  for (double shown : {0.0, 1.0}) {
    SCOPED_TRACE(shown);
    for (const Valve& v : kValves) bench.variables.set(v.token, shown);
    const core::Image img = picture();
    // Runs of columns with white ink in the strip's rows, letters of a word run together.
    std::vector<std::pair<int, int>> white;
    int green_left = 0, amber_right = 0;
    for (int x = 0; x < img.width; ++x) {
      bool ink = false;
      for (int y = 60; y <= 76; ++y) {
        const core::Pixel p = img.at(x, y);
        const int r = core::red(p), gr = core::green(p), b = core::blue(p);
        ink |= std::min({r, gr, b}) > 170;
        green_left += x < kValves[0].area.x && gr > 150 && r < 120;
        amber_right += x > kValves[3].area.x + kValves[3].area.width && r > 200 && gr > 120 &&
                       gr < 200 && b < 80;
      }
      if (!ink) continue;
      if (white.empty() || white.back().second < x - 4) white.push_back({x, x});
      white.back().second = x;
    }
    EXPECT_GT(green_left, 20);
    EXPECT_GT(amber_right, 20);
    ASSERT_EQ(white.size(), 6u) << "PUSH, the four numbers, PULL";
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i + 1);
      const auto [x0, x1] = white[i + 1];
      const Box& a = kValves[i].area;
      EXPECT_GE(x0, a.x);
      EXPECT_LT(x1, a.x + a.width);
    }
  }
}

}  // namespace
