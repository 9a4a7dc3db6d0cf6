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

#include "engine_fuel/ZB_Quen_FuelValves/fuel_valves.h"
#include "tests/support.h"

namespace {

using namespace gauge;

// Each valve's handle (its first picture and its place on the strip), the valve's variable,
// the event a click sends, and the click area, as the geometry header gives them to the records
// and the artwork alike.
using fuel_valves::kValves;
using fuel_valves::Valve;

// The simulator's own numbers, which no geometry decides: each engine's fuel valve variable and
// the key event that works it.
constexpr uint32_t kTokens[] = {895, 896, 897, 898};
constexpr uint32_t kEvents[] = {66494, 66495, 66496, 66497};

class FuelValves : public test::GaugeTest {
 protected:
  FuelValves() : GaugeTest({.module = "ZB_Quen_FuelValves"}) {}
  const Icon& handle(int valve) const { return element<Icon>(valve + 1); }
};

// The face, and two pictures per handle, the four pairs alike.
TEST_F(FuelValves, BitmapsHaveTheirIdsSizesAndDepths) {
  auto face = test::bitmap_info(*m, fuel_valves::kFaceId);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->width, fuel_valves::kFaceWidth);
  EXPECT_EQ(face->height, fuel_valves::kFaceHeight);
  EXPECT_EQ(face->bits, 8);
  auto first = test::bitmap_info(*m, kValves[0].bitmap_id),
       second = test::bitmap_info(*m, kValves[0].bitmap_id + 1);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->bytes, second->bytes);
  for (const Valve& v : kValves) {
    for (unsigned picture : {0u, 1u}) {
      SCOPED_TRACE(v.bitmap_id + picture);
      auto info = test::bitmap_info(*m, v.bitmap_id + picture);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->width, fuel_valves::kHandleWidth);
      EXPECT_EQ(info->height, fuel_valves::kHandleHeight);
      EXPECT_EQ(info->bits, 8);
      EXPECT_EQ(info->bytes, (picture ? second : first)->bytes);
    }
    EXPECT_FALSE(test::bitmap_info(*m, v.bitmap_id + 2));
  }
}

// The standard callback: the valve's value unchanged, Bright set.
TEST_F(FuelValves, HandlesShowTheirValvesUnchanged) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (double v : {0.0, 1.0, 2.0, -1.0, 0.5, kNaN}) {
    for (int i = 0; i < 4; ++i) bench.variables.set(kTokens[i], i == 2 ? 1 - v : v);
    bench.frame(*g);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i + 1);
      const double want = i == 2 ? 1 - v : v;
      EXPECT_TRUE(test::same(result(i + 1), want)) << result(i + 1);
      EXPECT_EQ(handle(i).header.image_flags, 0x87u);
    }
  }
}

// Each box sends its own valve's event once per click, with value 0, whatever the handle shows,
// over its whole box and not a pixel beyond; elsewhere nothing is sent.
TEST_F(FuelValves, ClicksSendTheValveEvents) {
  struct Case {
    int x, y;
    int valve;  // -1: nothing is sent
  };
  std::vector<Case> cases = {
      {85, 14, -1},   // on valve 1's handle, above its shorter box
      {85, 50, -1},   // just below it
      {110, 30, -1},  // between valves 1 and 2
      {200, 30, -1},  // between valves 3 and 4
      {20, 40, -1},  {280, 33, -1}, {150, 70, -1},
  };
  for (int i = 0; i < 4; ++i) {
    const Box& b = kValves[i].area;
    const int right = b.x + b.width - 1, bottom = b.y + b.height - 1;
    cases.insert(cases.end(), {{b.x + b.width / 2, b.y + b.height / 2, i},
                               {b.x, b.y, i},
                               {right, bottom, i},
                               {b.x - 1, b.y, -1},
                               {right + 1, bottom, -1},
                               {b.x, b.y - 1, -1},
                               {right, bottom + 1, -1}});
  }
  for (double shown : {0.0, 1.0}) {
    for (uint32_t token : kTokens) bench.variables.set(token, shown);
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
        EXPECT_EQ(e.id, kEvents[c.valve]);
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
  for (uint32_t token : kTokens) bench.variables.set(token, 0);
  auto handle_top_shows = [&](int valve) {
    return core::alpha(picture().at(kValves[valve].x + 21, 11)) != 0;
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(handle_top_shows(i));
  const Box& valve2 = kValves[1].area;
  const int x = valve2.x + valve2.width / 2, y = valve2.y + valve2.height / 2;
  click(x, y);
  EXPECT_EQ(bench.variables.get(896), 1);
  bench.frame(*g);
  EXPECT_EQ(result(2), 1);
  EXPECT_FALSE(handle_top_shows(1));
  for (int i : {0, 2, 3}) EXPECT_TRUE(handle_top_shows(i));
  click(x, y);
  EXPECT_EQ(bench.variables.get(896), 0);
  EXPECT_TRUE(handle_top_shows(1));
}

// The legend strip under the handles, seen with every handle in either picture: a white
// engine number under each click area, in order, and at the ends the two positions, "OPEN" in
// green on the left and "SHUT" in amber on the right.
TEST_F(FuelValves, EachHandleHasItsEngineNumberAndTheEndsSayOpenAndShut) {
  for (double shown : {0.0, 1.0}) {
    SCOPED_TRACE(shown);
    for (uint32_t token : kTokens) bench.variables.set(token, shown);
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
