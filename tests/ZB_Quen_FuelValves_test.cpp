// ZB_Quen_FuelValves: its records and bitmaps, the handles following their valves, the click
// areas, and a valve worked through the response model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/win32/scene.h"
#include "tests/support.h"

namespace {

using namespace gauge;

struct Valve {
  uint32_t bitmap;
  int x;
  uint32_t token;
  uint32_t event;
  Box area;
};

constexpr Valve kValves[] = {
    {0x1200, 70, 895, 66494, {79, 16, 19, 34}},
    {0x1300, 113, 896, 66495, {123, 12, 19, 43}},
    {0x1400, 156, 897, 66496, {166, 11, 19, 43}},
    {0x1500, 201, 898, 66497, {209, 11, 21, 43}},
};

class FuelValves : public testing::Test {
 protected:
  void SetUp() override {
    test::make_sound_present(false);
    bench.response_model = false;
    m = &bench.load(test::gauge_path("ZB_Quen_FuelValves"));
    g = &bench.create(*m);
    bench.start(*g);
  }
  const Icon& handle(int valve) const {
    return *reinterpret_cast<const Icon*>(g->elements[valve + 1].element);
  }
  host::Workbench bench;
  host::Module* m = nullptr;
  host::GaugeInstance* g = nullptr;
};

TEST_F(FuelValves, RecordsAreTheValveStrip) {
  const GaugeHeader* h = g->header;
  test::expect_header(*g, "ZB_Quen_FuelValves", 5);
  ASSERT_EQ(g->elements.size(), 5u);
  const ElementHeader* face = g->elements[0].element;
  EXPECT_EQ(face->kind, ElementKind::StaticImage);
  EXPECT_EQ(face->bitmap_id, 0x100u);
  EXPECT_EQ(face->position.x, 0);
  EXPECT_EQ(face->position.y, 0);
  EXPECT_EQ(face->image_flags, 0x83u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    const Icon& icon = handle(i);
    EXPECT_EQ(icon.header.kind, ElementKind::Icon);
    EXPECT_EQ(icon.header.bitmap_id, kValves[i].bitmap);
    EXPECT_EQ(icon.header.position.x, kValves[i].x);
    EXPECT_EQ(icon.header.position.y, 4);
    EXPECT_EQ(icon.header.offset.x, 0);
    EXPECT_EQ(icon.header.offset.y, 0);
    EXPECT_EQ(icon.header.image_flags, 0x83u);
    EXPECT_EQ(icon.var.token, kValves[i].token);
    EXPECT_EQ(icon.switch_mode, 3u);
    EXPECT_EQ(icon.picture_count, 2u);
    EXPECT_NE(icon.callback, nullptr);
    EXPECT_EQ(icon.header.children == nullptr, i == 3);
    EXPECT_NE(icon.header.failures, g->elements[i].element->failures);
    EXPECT_EQ(icon.header.failures[0].key, 0u);
  }

  const MouseArea* a = h->mouse_areas;
  EXPECT_EQ(a[0].kind, MouseAreaKind::Parent);
  EXPECT_EQ(a[1].kind, MouseAreaKind::Tooltip);
  EXPECT_STREQ(a[1].target.text, "Eng. Fuel Valves");
  EXPECT_EQ(a[1].argument[0], 0u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    const MouseArea& c = a[2 + i];
    EXPECT_EQ(c.kind, MouseAreaKind::Child);
    EXPECT_EQ(c.box.x, kValves[i].area.x);
    EXPECT_EQ(c.box.y, kValves[i].area.y);
    EXPECT_EQ(c.box.width, kValves[i].area.width);
    EXPECT_EQ(c.box.height, kValves[i].area.height);
    EXPECT_EQ(c.cursor, 5);
    EXPECT_EQ(c.help_id, 0u);
    EXPECT_EQ(c.flags, 0x20000000u);
    EXPECT_EQ(c.event_id, 0u);
    EXPECT_EQ(c.argument, nullptr);
  }
  EXPECT_EQ(a[6].kind, MouseAreaKind::EndParent);
  EXPECT_EQ(a[7].kind, MouseAreaKind::EndOfList);
}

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
      const double want = i == 2 ? 1 - v : v, got = g->elements[i + 1].results.value;
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got));
      } else {
        EXPECT_EQ(got, want);
      }
      EXPECT_EQ(handle(i).header.image_flags, 0x87u);
    }
  }
}

// Each box sends its own valve's event once per click, with value 0, whatever the handle shows;
// outside the boxes nothing is sent.
TEST_F(FuelValves, ClicksSendTheValveEvents) {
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
  for (double shown : {0.0, 1.0}) {
    for (const Valve& v : kValves) bench.variables.set(v.token, shown);
    bench.frame(*g);
    for (auto c : cases) {
      SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") showing " << shown);
      bench.events.clear();
      bench.press(*g, c.x, c.y);
      bench.release(*g);
      bench.press(*g, c.x, c.y);
      bench.release(*g);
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
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g->elements[i + 1].results.value, 1.0);
}

// With the simulator's answer on, a click toggles the valve and the next frame shows the other
// picture: the closed handle stands out of its socket, past the top of the bar, the open one
// does not.
TEST(FuelValvesResponse, ClickingAHandleTogglesItsPicture) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& g = bench.create(bench.load(test::gauge_path("ZB_Quen_FuelValves")));
  bench.start(g);
  for (const Valve& v : kValves) bench.variables.set(v.token, 0);
  host::PictureCache pictures;
  auto handle_top_shows = [&](int valve) {
    host::settle(bench, g);
    core::Image img = core::render(host::make_scene(g, pictures, core::Lighting::Day));
    return core::alpha(img.at(kValves[valve].x + 21, 11)) != 0;
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(handle_top_shows(i));
  bench.press(g, 132, 33);  // valve 2
  bench.release(g);
  EXPECT_EQ(bench.variables.get(896), 1);
  bench.frame(g);
  EXPECT_EQ(g.elements[2].results.value, 1);
  EXPECT_FALSE(handle_top_shows(1));
  for (int i : {0, 2, 3}) EXPECT_TRUE(handle_top_shows(i));
  bench.press(g, 132, 33);
  bench.release(g);
  EXPECT_EQ(bench.variables.get(896), 0);
  EXPECT_TRUE(handle_top_shows(1));
}

// The legend strip under the handles, seen with every handle in either picture: a white
// engine number under each click area, in order, and at the ends the two positions, "OPEN" in
// green on the left and "SHUT" in amber on the right.
TEST(FuelValvesLegend, EachHandleHasItsEngineNumberAndTheEndsSayOpenAndShut) {
  test::make_sound_present(false);
  host::Workbench bench;
  bench.response_model = false;
  auto& g = bench.create(bench.load(test::gauge_path("ZB_Quen_FuelValves")));
  bench.start(g);
  host::PictureCache pictures;
  for (double shown : {0.0, 1.0}) {
    SCOPED_TRACE(shown);
    for (const Valve& v : kValves) bench.variables.set(v.token, shown);
    host::settle(bench, g);
    const core::Image img = core::render(host::make_scene(g, pictures, core::Lighting::Day));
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
