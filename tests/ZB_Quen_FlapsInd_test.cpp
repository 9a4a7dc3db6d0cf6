// ZB_Quen_FlapsInd: its records, the clamps of the marker and of the lower needle, and the
// marker and needle as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/core/image.h"
#include "host/core/render.h"
#include "host/win32/scene.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Flaps : public testing::Test {
 protected:
  void SetUp() override {
    test::make_sound_present(false);
    bench.response_model = false;
    m = &bench.load(test::gauge_path("ZB_Quen_FlapsInd"));
    g = &bench.create(*m);
    bench.start(*g);
  }
  void set(double flaps, double needle) {
    bench.variables.set(329, flaps);
    bench.variables.set(69, needle);
    bench.frame(*g);
    ASSERT_FALSE(g->faulted()) << g->fault;
  }
  host::Workbench bench;
  host::Module* m = nullptr;
  host::GaugeInstance* g = nullptr;
};

TEST_F(Flaps, RecordsAreTheIndicator) {
  EXPECT_STREQ(g->header->name, "ZB_Quen_FlapsInd");
  EXPECT_EQ(g->header->width_mm, 100u);
  ASSERT_EQ(g->elements.size(), 3u);
  EXPECT_EQ(g->elements[0].element->kind, ElementKind::StaticImage);
  EXPECT_EQ(g->elements[0].element->bitmap_id, 0x100u);

  auto* s = reinterpret_cast<const Slider*>(g->elements[1].element);
  EXPECT_EQ(s->header.kind, ElementKind::Slider);
  EXPECT_EQ(s->header.bitmap_id, 0x1100u);
  EXPECT_EQ(s->header.position.x, 113);
  EXPECT_EQ(s->header.position.y, 83);
  EXPECT_EQ(s->horizontal.var.token, 0u);
  EXPECT_EQ(s->horizontal.scale, 0.0);
  EXPECT_EQ(s->vertical.var.token, 329u);
  EXPECT_EQ(s->vertical.scale, 0.00555419921875);

  auto* n = reinterpret_cast<const Needle*>(g->elements[2].element);
  EXPECT_EQ(n->header.kind, ElementKind::Needle);
  EXPECT_EQ(n->header.bitmap_id, 0x1200u);
  EXPECT_EQ(n->header.position.x, 147);
  EXPECT_EQ(n->header.position.y, 157);
  EXPECT_EQ(n->header.offset.x, 27);
  EXPECT_EQ(n->header.offset.y, 15);
  EXPECT_EQ(n->var.token, 69u);
  EXPECT_EQ(n->header.children, nullptr);
  const struct { int x, y; double value; } rows[] = {{184, 239, 127}, {143, 249, 0}, {105, 233, -127}};
  ASSERT_EQ(n->rows, 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(n->table[i].x, rows[i].x);
    EXPECT_EQ(n->table[i].y, rows[i].y);
    EXPECT_EQ(n->table[i].value, rows[i].value);
  }
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(g->elements[i].element->failures, g->elements[j].element->failures);

  const MouseArea* a = g->header->mouse_areas;
  EXPECT_EQ(a[0].kind, MouseAreaKind::Parent);
  EXPECT_EQ(a[1].kind, MouseAreaKind::Tooltip);
  EXPECT_STREQ(a[1].target.text, "Flaps position indicator");
  EXPECT_EQ(a[2].kind, MouseAreaKind::EndParent);
  EXPECT_EQ(a[3].kind, MouseAreaKind::EndOfList);
  EXPECT_TRUE(g->areas.empty());
  bench.press(*g, 147, 100);
  bench.release(*g);
  EXPECT_TRUE(bench.events.empty());
}

TEST_F(Flaps, MarkerStaysOnItsTravel) {
  const struct { double flaps, expected; } cases[] = {
      {0, 0}, {8192, 8192}, {16384, 16384}, {16384.5, 16384}, {40000, 16384}, {-1, 0}, {-0.25, 0}};
  for (auto c : cases) {
    set(c.flaps, 0);
    EXPECT_EQ(g->elements[1].results.horizontal, 0.0) << "never sideways";
    EXPECT_EQ(g->elements[1].results.vertical, c.expected) << c.flaps;
    EXPECT_EQ(g->elements[1].element->image_flags, 0x87u);
  }
  set(kNaN, 0);
  EXPECT_TRUE(std::isnan(g->elements[1].results.vertical));
}

TEST_F(Flaps, NeedleStaysOnItsArc) {
  const struct { double value, expected; } cases[] = {
      {127, 127}, {-127, -127}, {200, 127}, {-200, -127}, {0, 0}, {127.5, 127}, {-60.5, -60.5}};
  for (auto c : cases) {
    set(0, c.value);
    EXPECT_EQ(g->elements[2].results.value, c.expected) << c.value;
    EXPECT_EQ(g->elements[2].element->image_flags, 0x87u);
  }
  set(0, kNaN);
  EXPECT_TRUE(std::isnan(g->elements[2].results.value));
}

int whiteness(const core::Image& img, int x, int y) {
  const core::Pixel p = img.at(x, y);
  return std::min({core::red(p), core::green(p), core::blue(p)});
}

// The marker's bar crosses the track at row 99 for flaps 0 and 91 rows lower at 16384; the
// needle's shaft lies towards the right end of the arc for 127 and the left end for -127.
TEST_F(Flaps, PictureFollowsFlapsAndNeedle) {
  host::PictureCache pictures;
  auto draw = [&](double flaps, double needle) {
    bench.variables.set(329, flaps);
    bench.variables.set(69, needle);
    host::settle(bench, *g);
    return core::render(host::make_scene(*g, pictures, core::Lighting::Day));
  };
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
