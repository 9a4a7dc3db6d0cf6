// ZB_Quen_VSI: its records, its two needle formulas, the standalone vertical speed it refreshes
// itself, and its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "host/core/image.h"
#include "host/core/render.h"
#include "host/win32/scene.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Row {
  int x, y;
  double value;
};
constexpr Row kNeedleRows[] = {{129, 81, 0},     {118, 108, 1200}, {97, 123, 2400},
                               {70, 129, 3600},  {34, 110, 4800},  {20, 74, 6000},
                               {34, 37, 7200},   {69, 19, 8400},   {98, 23, 9600},
                               {117, 39, 10800}, {130, 66, 12000}};
constexpr Row kMarkerRows[] = {{21, 74, 0},       {24, 54, 500},     {35, 38, 1000},
                               {52, 25, 1500},    {69, 20, 2000},    {96, 26, 3000},
                               {115, 41, 4000},   {124, 56, 5000},   {22, 94, -500},
                               {34, 111, -1000},  {70, 128, -2000},  {97, 122, -3000},
                               {117, 107, -4000}, {129, 81, -6000}};

class Vsi : public testing::Test {
 protected:
  void SetUp() override {
    test::make_sound_present(false);
    bench.response_model = false;
    m = &bench.load(test::gauge_path("ZB_Quen_VSI"));
    g = &bench.create(*m);
    bench.start(*g);
  }
  Needle* needle() { return reinterpret_cast<Needle*>(g->elements[2].element); }
  // The result of a callback for one value of its token, after a full frame.
  double result(size_t element, uint32_t token, double value) {
    bench.variables.set(token, value);
    bench.frame(*g);
    EXPECT_FALSE(g->faulted()) << g->fault;
    EXPECT_EQ(g->elements[element].element->image_flags, 0x87u);
    return g->elements[element].results.value;
  }
  host::Workbench bench;
  host::Module* m = nullptr;
  host::GaugeInstance* g = nullptr;
};

void expect_table(const Needle* n, const Row* rows, size_t count) {
  ASSERT_EQ(n->rows, count);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(n->table[i].x, rows[i].x);
    EXPECT_EQ(n->table[i].y, rows[i].y);
    EXPECT_EQ(n->table[i].value, rows[i].value);
    EXPECT_EQ(n->table[i].reserved, 0.0);
  }
}

TEST_F(Vsi, RecordsAreTheDial) {
  EXPECT_STREQ(g->header->name, "ZB_Quen_VSI");
  EXPECT_EQ(g->header->width_mm, 100u);
  EXPECT_EQ(g->header->height_mm, 0u);
  ASSERT_EQ(g->elements.size(), 4u);
  const ElementHeader* face = g->elements[0].element;
  EXPECT_EQ(face->kind, ElementKind::StaticImage);
  EXPECT_EQ(face->bitmap_id, 0x1700u);

  auto* overlay = reinterpret_cast<const Icon*>(g->elements[1].element);
  EXPECT_EQ(overlay->header.kind, ElementKind::Icon);
  EXPECT_EQ(overlay->header.bitmap_id, 0x1600u);
  EXPECT_EQ(overlay->picture_count, 2u);
  EXPECT_EQ(overlay->switch_mode, 3u);
  EXPECT_EQ(overlay->var.token, 0u);
  EXPECT_EQ(overlay->header.position.x, 0);
  EXPECT_EQ(overlay->header.position.y, 0);

  const struct { uint32_t bitmap, token; int pivot_x; const Row* rows; size_t count; } needles[] = {
      {0x1100, 556, 24, kNeedleRows, std::size(kNeedleRows)},
      {0x1300, 120, 23, kMarkerRows, std::size(kMarkerRows)}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i ? "marker" : "main needle");
    auto* n = reinterpret_cast<const Needle*>(g->elements[2 + i].element);
    EXPECT_EQ(n->header.kind, ElementKind::Needle);
    EXPECT_EQ(n->header.bitmap_id, needles[i].bitmap);
    EXPECT_EQ(n->header.position.x, 74);
    EXPECT_EQ(n->header.position.y, 70);
    EXPECT_EQ(n->header.offset.x, needles[i].pivot_x);
    EXPECT_EQ(n->header.offset.y, 8);
    EXPECT_EQ(n->var.token, needles[i].token);
    expect_table(n, needles[i].rows, needles[i].count);
  }
  EXPECT_EQ(g->elements[3].element->children, nullptr);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g->elements[i].element->image_flags, 0x83u);
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(g->elements[i].element->failures, g->elements[j].element->failures);
  }

  const MouseArea* a = g->header->mouse_areas;
  EXPECT_EQ(a[0].kind, MouseAreaKind::Parent);
  EXPECT_EQ(a[1].kind, MouseAreaKind::Tooltip);
  EXPECT_STREQ(a[1].target.text, "Vertical Speed Indicator");
  EXPECT_EQ(a[2].kind, MouseAreaKind::EndParent);
  EXPECT_EQ(a[3].kind, MouseAreaKind::EndOfList);
  EXPECT_TRUE(g->areas.empty());
  bench.press(*g, 74, 70);
  bench.release(*g);
  EXPECT_TRUE(bench.events.empty());
}

// 60 * v + 6000, clamped to 0..12000: the ends are reached exactly at +-100 ft/s.
TEST_F(Vsi, MainNeedleShowsFeetPerMinuteOnTheDial) {
  const struct { double fps, expected; } cases[] = {
      {0, 6000},     {100, 12000}, {101, 12000}, {1e9, 12000}, {-100, 0},
      {-120, 0},     {40, 8400},   {-20, 4800},  {0.5, 6030},  {99.99, 6000 + 60 * 99.99},
  };
  for (auto c : cases) EXPECT_EQ(result(2, 556, c.fps), c.expected) << c.fps << " ft/s";
  EXPECT_TRUE(std::isnan(result(2, 556, kNaN)));
}

// Clamped to +-6000 ft/min; between the highest row (5000) and 6000 values pass unchanged.
TEST_F(Vsi, MarkerClampsAtTheDialsEnds) {
  const struct { double fpm, expected; } cases[] = {
      {6000, 6000},   {12000, 6000},  {6000.5, 6000}, {5500, 5500},  {-6000, -6000},
      {-12000, -6000}, {-5000, -5000}, {0, 0},        {-500, -500},
  };
  for (auto c : cases) EXPECT_EQ(result(3, 120, c.fpm), c.expected) << c.fpm << " ft/min";
  EXPECT_TRUE(std::isnan(result(3, 120, kNaN)));
}

TEST_F(Vsi, OverlayAlwaysShowsItsFirstPicture) {
  bench.variables.load_cruise();
  for (double v : {0.0, 1.0, 2.0}) {
    bench.variables.set(0, v);
    EXPECT_EQ(result(1, 556, 10), 0.0);
  }
}

// The main needle reads the gauge's own variable, refreshed once at each PreUpdate, never the
// needle's binding, though both carry token 556.
TEST_F(Vsi, MainNeedleReadsTheStandaloneVariable) {
  Needle* n = needle();
  bench.variables.set(556, 10);
  n->var.value = 50;
  EXPECT_EQ(n->callback(n), 6000) << "before the first PreUpdate";
  EXPECT_TRUE(bench.lookups.empty());

  for (int32_t other : {2, 4, 10, 12345}) bench.service(*g, other);
  EXPECT_TRUE(bench.lookups.empty()) << "only PreUpdate refreshes it";
  EXPECT_EQ(n->callback(n), 6000);

  bench.service(*g, 6);
  EXPECT_EQ(bench.lookups, std::vector<uint32_t>{556});
  EXPECT_EQ(n->callback(n), 6600) << "after PreUpdate, whatever the binding holds";
  n->var.value = -50;
  EXPECT_EQ(n->callback(n), 6600);

  bench.lookups.clear();
  bench.variables.set(556, -10);
  bench.frame(*g);
  EXPECT_EQ(bench.lookups, std::vector<uint32_t>{556}) << "one lookup per frame";
  EXPECT_EQ(g->elements[2].results.value, 5400);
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
Towards towards(const Row& row, double r) {
  const double dx = row.x - 74, dy = row.y - 70, len = std::hypot(dx, dy);
  return {74.5 + dx * r / len, 70.5 + dy * r / len};
}

// 40 ft/s is +2400 ft/min: the white needle lies along the +2400 mark's direction, and the mark
// is drawn there; the amber marker's index stands inside the rim scale for -1000 ft/min.
TEST_F(Vsi, PictureFollowsTheVerticalSpeed) {
  host::PictureCache pictures;
  auto draw = [&](double fps, double marker) {
    bench.variables.set(556, fps);
    bench.variables.set(120, marker);
    host::settle(bench, *g);
    return core::render(host::make_scene(*g, pictures, core::Lighting::Day));
  };
  const Row& plus2400 = kNeedleRows[7];
  const core::Image climb = draw(40, -1000), level = draw(0, 0);
  for (double r : {20.0, 35.0, 45.0}) {
    const Towards p = towards(plus2400, r);
    EXPECT_GT(whiteness(climb, p.x, p.y), 200) << "needle at radius " << r;
    EXPECT_LT(whiteness(level, p.x, p.y), 80) << "dial at radius " << r;
  }
  const Towards mark = towards(plus2400, 56);
  EXPECT_GT(whiteness(level, mark.x, mark.y), 150) << "the +2400 mark";

  const Towards rim = towards(kMarkerRows[9], 59);
  const core::Pixel amber = climb.at(int(rim.x), int(rim.y));
  EXPECT_GT(core::red(amber), 200);
  EXPECT_LT(core::blue(amber), 100);
  const core::Pixel no_marker = level.at(int(rim.x), int(rim.y));
  EXPECT_LT(core::red(no_marker), 120);
}

// The direction (degrees, clockwise from +x) of the amber ink on the annulus r0..r1 about the
// pivot within `window` degrees of `around`: the angular centroid of the pixels, weighted by
// how far red stands above blue (white and grey ink weigh nothing).
double amber_direction(const core::Image& img, double around, double window, double r0,
                       double r1) {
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
  host::PictureCache pictures;
  auto draw = [&](double marker) {
    bench.variables.set(556, 0);
    bench.variables.set(120, marker);
    host::settle(bench, *g);
    return core::render(host::make_scene(*g, pictures, core::Lighting::Day));
  };
  std::vector<gauge::Mark> table;
  for (const Row& r : kMarkerRows) table.push_back({r.x, r.y, r.value});
  auto calibrated = [&](double fpm) {
    return gauge::needle_angle(table, {74, 70}, fpm) * 180 / std::numbers::pi;
  };
  constexpr double kTip = 61.7, kMark = 62.8;  // radii of the index's tip and the marks' middle
  for (double fpm : {0.0, 500.0, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 6000.0, -500.0, -1000.0,
                     -2000.0, -3000.0, -4000.0, -5000.0, -6000.0}) {
    SCOPED_TRACE(testing::Message() << fpm << " ft/min");
    const double expected = calibrated(std::min(fpm, 5000.0));
    // The face with the marker on the far side of the dial, then the marker at the reading.
    const core::Image face = draw(fpm > 0 ? -2000 : 2000), shown = draw(fpm);
    const double mark = amber_direction(face, expected, 6, 61.5, 64);
    const double index = amber_direction(shown, expected, 10, 55, 61.2);
    EXPECT_NEAR((mark - expected) * std::numbers::pi / 180 * kMark, 0, 0.1) << "mark";
    EXPECT_NEAR((index - mark) * std::numbers::pi / 180 * kTip, 0, 0.5) << "index";
  }
  // +2000 ft/min (8000 on the main needle's table): the marker's mark and the main needle's are
  // 15 degrees apart.
  std::vector<gauge::Mark> main_table;
  for (const Row& r : kNeedleRows) main_table.push_back({r.x, r.y, r.value});
  const double main_2000 = gauge::needle_angle(main_table, {74, 70}, 8000) * 180 / std::numbers::pi;
  EXPECT_NEAR(calibrated(2000) - main_2000, 15, 1);
}

}  // namespace
