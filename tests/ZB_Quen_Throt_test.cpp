// ZB_Quen_Throt: its records as the simulator reads them, its levers and its drag areas.
#include <gtest/gtest.h>

#include "tests/support.h"

namespace {

using namespace gauge;

class Throttle : public testing::Test {
 protected:
  void SetUp() override {
    test::make_sound_present(false);
    bench.response_model = false;
    m = &bench.load(test::gauge_path("ZB_Quen_Throt"));
    g = &bench.create(*m);
    bench.start(*g);
    bench.frame(*g);
  }
  host::Workbench bench;
  host::Module* m = nullptr;
  host::GaugeInstance* g = nullptr;
};

struct Lever {
  uint32_t bitmap;
  int x;
  uint32_t token;
  uint32_t event;
  Box area;
};

constexpr Lever kLevers[] = {
    {0x1100, 65, 128, 65820, {72, 97, 26, 236}},
    {0x1200, 110, 163, 65821, {116, 99, 21, 234}},
    {0x1300, 153, 198, 65822, {158, 89, 25, 243}},
    {0x1400, 194, 233, 65823, {203, 95, 22, 237}},
};

TEST_F(Throttle, RecordsAreTheQuadrant) {
  const GaugeHeader* h = g->header;
  test::expect_header(*g, "ZB_Quen_Throt", 5);
  ASSERT_EQ(g->elements.size(), 5u);
  EXPECT_EQ(g->elements[0].element->kind, ElementKind::StaticImage);
  EXPECT_EQ(g->elements[0].element->bitmap_id, 0x100u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    auto* s = reinterpret_cast<const Slider*>(g->elements[i + 1].element);
    EXPECT_EQ(s->header.kind, ElementKind::Slider);
    EXPECT_EQ(s->header.bitmap_id, kLevers[i].bitmap);
    EXPECT_EQ(s->header.position.x, kLevers[i].x);
    EXPECT_EQ(s->header.position.y, 225);
    EXPECT_EQ(s->horizontal.var.token, 0u);
    EXPECT_EQ(s->horizontal.scale, 0.0);
    EXPECT_EQ(s->vertical.var.token, kLevers[i].token);
    EXPECT_EQ(s->vertical.scale, -0.008544921875);
    // Each lever is the only child of the one before; the last has no child list.
    EXPECT_EQ(s->header.children == nullptr, i == 3);
    EXPECT_NE(s->header.failures, g->elements[i].element->failures);
  }
  const MouseArea* a = h->mouse_areas;
  EXPECT_EQ(a[0].kind, MouseAreaKind::Parent);
  EXPECT_EQ(a[1].kind, MouseAreaKind::Tooltip);
  EXPECT_STREQ(a[1].target.text, "Throttle quadrant");
  EXPECT_EQ(a[1].argument[0], 0u);
  for (int i = 0; i < 4; ++i) {
    const MouseArea& c = a[2 + i];
    EXPECT_EQ(c.kind, MouseAreaKind::Child);
    EXPECT_EQ(c.box.x, kLevers[i].area.x);
    EXPECT_EQ(c.box.y, kLevers[i].area.y);
    EXPECT_EQ(c.box.width, kLevers[i].area.width);
    EXPECT_EQ(c.box.height, kLevers[i].area.height);
    EXPECT_EQ(c.cursor, 5);
    EXPECT_EQ(c.flags, 0x00800000u);
    EXPECT_EQ(c.event_id, 0u);
    EXPECT_EQ(c.help_id, 0u);
  }
  EXPECT_EQ(a[6].kind, MouseAreaKind::EndParent);
  EXPECT_EQ(a[7].kind, MouseAreaKind::EndOfList);
}

// A press at (x, area top + y) sends (100 - y) * 100, unclamped.
TEST_F(Throttle, DragValuesFollowTheHeightInTheArea) {
  const struct { int y; int32_t value; } cases[] = {
      {0, 10000}, {1, 9900}, {100, 0}, {235, -13500}, {-5, 10500}, {50, 5000}};
  for (int i = 0; i < 4; ++i) {
    const Box& box = kLevers[i].area;
    for (auto c : cases) {
      bench.events.clear();
      // Negative heights are reached by a drag that leaves the area upwards.
      bench.press(*g, box.x + 2, box.y);
      bench.move(*g, box.x + 2, box.y + c.y);
      bench.release(*g);
      ASSERT_EQ(bench.events.size(), 2u);
      EXPECT_EQ(bench.events[1].id, kLevers[i].event);
      EXPECT_EQ(int32_t(bench.events[1].value), c.value) << "lever " << i + 1 << " y " << c.y;
    }
  }
}

TEST_F(Throttle, ADragOnOneLeverCommandsThatEngineOnly) {
  bench.press(*g, 160, 150);  // lever 3
  for (int x = 100; x < 260; x += 20) bench.move(*g, x, 200);  // across the other slots
  bench.release(*g);
  ASSERT_FALSE(bench.events.empty());
  for (const auto& e : bench.events) EXPECT_EQ(e.id, 65822u);
}

TEST_F(Throttle, LeversFollowTheirThrottlePositions) {
  bench.variables.set(128, 8192);
  bench.variables.set(163, 16384);
  bench.variables.set(198, 0);
  bench.variables.set(233, 20000);
  bench.frame(*g);
  const double expected[] = {8192, 16384, 0, 20000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g->elements[i + 1].results.horizontal, 0.0);
    EXPECT_EQ(g->elements[i + 1].results.vertical, expected[i]);
  }
}

TEST(ThrottleResponse, DraggingALeverMovesItsThrottle) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& g = bench.create(bench.load(test::gauge_path("ZB_Quen_Throt")));
  bench.start(g);
  bench.press(g, 120, 99 + 50);  // lever 2 at half
  bench.release(g);
  bench.frame(g);
  EXPECT_EQ(bench.variables.get(163), 5000);
  EXPECT_EQ(g.elements[2].results.vertical, 5000);
  bench.press(g, 120, 99 + 200);  // below idle: the lever stops at 0
  bench.release(g);
  EXPECT_EQ(bench.variables.get(163), 0);
}

}  // namespace
