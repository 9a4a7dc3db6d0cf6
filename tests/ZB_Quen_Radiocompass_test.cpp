// ZB_Quen_Radiocompass: its records and bitmaps as the simulator reads them, and its needle
// pointing at the station's bearing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "host/win32/scene.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kBearing = 39;

class RadioCompass : public testing::Test {
 protected:
  void SetUp() override {
    test::make_sound_present(false);
    bench.response_model = false;
    m = &bench.load(test::gauge_path("ZB_Quen_Radiocompass"));
    g = &bench.create(*m);
    bench.start(*g);
  }
  Needle* needle() { return reinterpret_cast<Needle*>(g->elements[1].element); }
  // The gauge by day with the needle at the bearing (none for NaN).
  core::Image render(double bearing) {
    bench.variables.set(kBearing, bearing);
    host::settle(bench, *g);
    return core::render(host::make_scene(*g, pictures, core::Lighting::Day));
  }
  host::Workbench bench;
  host::PictureCache pictures;
  host::Module* m = nullptr;
  host::GaugeInstance* g = nullptr;
};

TEST_F(RadioCompass, RecordsAreTheDialAndItsNeedle) {
  const GaugeHeader* h = g->header;
  test::expect_header(*g, "ZB_Quen_Radiocompass", 2);
  ASSERT_EQ(g->elements.size(), 2u);
  const ElementHeader* face = g->elements[0].element;
  EXPECT_EQ(face->kind, ElementKind::StaticImage);
  EXPECT_EQ(face->bitmap_id, 0x100u);
  EXPECT_EQ(face->position.x, 0);
  EXPECT_EQ(face->position.y, 0);
  EXPECT_EQ(face->image_flags, 0x83u);

  const Needle* n = needle();
  EXPECT_EQ(n->header.kind, ElementKind::Needle);
  EXPECT_EQ(n->header.bitmap_id, 0x1100u);
  EXPECT_EQ(n->header.position.x, 152);
  EXPECT_EQ(n->header.position.y, 152);
  EXPECT_EQ(n->header.offset.x, 59);
  EXPECT_EQ(n->header.offset.y, 12);
  EXPECT_EQ(n->header.image_flags, 0x83u);  // no callback has run yet
  EXPECT_EQ(n->header.children, nullptr);
  EXPECT_EQ(n->header.gauge, h);
  EXPECT_EQ(n->var.token, kBearing);
  EXPECT_NE(n->header.failures, face->failures);
  EXPECT_EQ(n->header.failures[0].key, 0u);
  EXPECT_EQ(face->failures[0].key, 0u);
  const struct { int x, y; double value; } rows[] = {
      {151, 41, 0}, {258, 149, 90}, {151, 256, 180}, {40, 149, 270}, {149, 32, 359}};
  ASSERT_EQ(n->rows, 5u);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(n->table[r].x, rows[r].x) << r;
    EXPECT_EQ(n->table[r].y, rows[r].y) << r;
    EXPECT_EQ(n->table[r].value, rows[r].value) << r;
  }

  // Display only: no tooltip, no control.
  const MouseArea* a = h->mouse_areas;
  EXPECT_EQ(a[0].kind, MouseAreaKind::Parent);
  EXPECT_EQ(a[0].cursor, -1);
  EXPECT_EQ(a[1].kind, MouseAreaKind::EndParent);
  EXPECT_EQ(a[2].kind, MouseAreaKind::EndOfList);
  EXPECT_TRUE(g->areas.empty());
  EXPECT_TRUE(g->tooltip.empty());
}

TEST_F(RadioCompass, BitmapsHaveTheirIdsSizesAndDepth) {
  const struct { uint32_t id; int width, height; } bitmaps[] = {{0x100, 302, 297}, {0x1100, 170, 20}};
  for (auto b : bitmaps) {
    auto info = test::bitmap_info(*m, b.id);
    ASSERT_TRUE(info) << std::hex << b.id;
    EXPECT_EQ(info->width, b.width) << std::hex << b.id;
    EXPECT_EQ(info->height, b.height) << std::hex << b.id;
    EXPECT_EQ(info->bits, 8) << std::hex << b.id;
  }
  EXPECT_EQ(test::bitmap_count(*m), 2);
}

// The needle hands the bearing over as it is, outside the table's range and NaN included.
TEST_F(RadioCompass, NeedlePassesTheBearingThrough) {
  const double values[] = {0, 35, 90, 359, 359.9, 360, -5, 1234.5, -0.0, 1e300,
                           std::numeric_limits<double>::infinity(), kNaN};
  for (double v : values) {
    bench.variables.set(kBearing, v);
    bench.frame(*g);
    const double r = g->elements[1].results.value;
    EXPECT_EQ(std::memcmp(&r, &v, sizeof v), 0) << v << " gave " << r;
  }
  EXPECT_TRUE(needle()->header.image_flags & image_flags::kBright);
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
