// Gauges drawn from their records and their module's bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host/core/image.h"
#include "host/win32/scene.h"
#include "tests/support.h"

namespace {

using core::alpha;
using core::blue;
using core::green;
using core::red;

struct Frame {
  host::Workbench bench;
  host::PictureCache pictures;
  host::Module* module = nullptr;
  host::GaugeInstance* gauge = nullptr;

  explicit Frame(const std::string& path) {
    test::make_sound_present(false);
    module = &bench.load(path);
    gauge = &bench.create(*module);
    bench.start(*gauge);
  }
  core::Image draw(core::Lighting lighting = core::Lighting::Day) {
    host::settle(bench, *gauge);
    EXPECT_FALSE(gauge->faulted()) << gauge->fault;
    return core::render(host::make_scene(*gauge, pictures, lighting));
  }
};

bool same_rgb(core::Pixel a, core::Pixel b) {
  return red(a) == red(b) && green(a) == green(b) && blue(a) == blue(b);
}

// Every opaque pixel of lever 1's handle lies in the frame at (65, top) + its own position.
TEST(RenderThrottle, LeverTopEdgeFollowsTheThrottle) {
  Frame f(test::gauge_path("ZB_Quen_Throt"));
  auto lever = f.pictures.get(*f.module, 0x1100, true, "lever 1");
  const struct {
    double value;
    int top;
  } cases[] = {{0, 225}, {8192, 155}, {16384, 85}};
  for (auto c : cases) {
    f.bench.variables.set(128, c.value);
    core::Image img = f.draw();
    int checked = 0;
    for (int y = 0; y < lever->height(); ++y)
      for (int x = 0; x < lever->width(); ++x) {
        core::Rgb p = lever->source().at(x, y);
        if (p == core::Rgb{0, 0, 0}) continue;
        core::Pixel out = img.at(65 + x, c.top + y);
        ASSERT_TRUE(red(out) == p.r && green(out) == p.g && blue(out) == p.b)
            << "value " << c.value << " pixel " << x << "," << y;
        ++checked;
      }
    EXPECT_GT(checked, 1000);
  }
}

// The "kinds" module: a 100 x 100 grey face, a white needle pivoted at (50, 50), a red slider at
// (5, 5), a 20 x 20 icon at (10, 70) in red, green or blue, and a yellow 40 x 40 sprite centred
// on (50, 50) behind a mask that shows it through a disc of radius 30 under a white ring.
constexpr core::Pixel kGrey = core::pack(128, 128, 128), kWhite = core::pack(255, 255, 255),
                      kYellow = core::pack(250, 250, 0);

TEST(RenderKinds, TheSceneCarriesEveryRecordAndBitmap) {
  Frame f(test::test_gauge_path("kinds"));
  f.draw();
  core::Scene s = host::make_scene(*f.gauge, f.pictures, core::Lighting::Day);
  ASSERT_EQ(s.elements.size(), 5u);
  EXPECT_EQ(s.elements[1].calibration.size(), 3u);
  EXPECT_EQ(s.elements[1].offset, (gauge::Point{5, 3}));
  EXPECT_EQ(s.elements[3].pictures.size(), 3u);  // the icon's three pictures
  ASSERT_EQ(s.elements[4].pictures.size(), 2u);  // the sprite and its mask
  EXPECT_EQ(s.elements[4].pictures[1]->width(), 100);
  EXPECT_EQ(s.elements[4].offset, (gauge::Point{50, 50}));
}

// A scene kept across frames carries each frame's results and flags, as a fresh one does, and
// keeps its pictures: every slot of every kind moves between the frames.
TEST(RenderKinds, AKeptSceneFollowsEveryFrame) {
  Frame f(test::test_gauge_path("kinds"));
  f.draw();
  host::GaugeScene kept(*f.gauge, f.pictures);
  const auto first_picture = kept.update(*f.gauge, core::Lighting::Day).elements[4].pictures[0];
  for (double v : {0.0, 3.0, -7.5}) {
    for (uint32_t token = 1001; token <= 1007; ++token)
      f.bench.variables.set(token, v + token % 10);
    f.bench.frame(*f.gauge);
    ASSERT_FALSE(f.gauge->faulted()) << f.gauge->fault;
    const core::Scene& got = kept.update(*f.gauge, core::Lighting::Night);
    const core::Scene want = host::make_scene(*f.gauge, f.pictures, core::Lighting::Night);
    EXPECT_EQ(got.lighting, core::Lighting::Night);
    ASSERT_EQ(got.elements.size(), want.elements.size());
    for (size_t i = 0; i < got.elements.size(); ++i) {
      SCOPED_TRACE("element " + std::to_string(i + 1));
      const core::Element &a = got.elements[i], &b = want.elements[i];
      EXPECT_EQ(a.flags, b.flags);
      EXPECT_EQ(a.result, b.result);
      EXPECT_EQ(a.h.result, b.h.result);
      EXPECT_EQ(a.h.scale, b.h.scale);
      EXPECT_EQ(a.v.result, b.v.result);
      EXPECT_EQ(a.v.scale, b.v.scale);
      EXPECT_EQ(a.rotation.result, b.rotation.result);
      EXPECT_EQ(a.rotation.scale, b.rotation.scale);
      EXPECT_EQ(a.pictures, b.pictures);  // the cache's, not copies
    }
    EXPECT_EQ(got.elements[1].result, v + 1);    // needle
    EXPECT_EQ(got.elements[2].v.result, v + 3);  // slider, vertical
    EXPECT_EQ(got.elements[4].rotation.result, v + 7);
    EXPECT_EQ(got.elements[4].pictures[0], first_picture);
  }
}

TEST(RenderKinds, IconShowsThePictureOfItsValueOrNothing) {
  const struct {
    double value;
    int r, g, b;
  } cases[] = {{0, 250, 0, 0},   {1, 0, 250, 0},     {2, 0, 0, 250},
               {1.4, 0, 250, 0}, {3, 128, 128, 128}, {-1, 128, 128, 128}};
  Frame f(test::test_gauge_path("kinds"));
  for (auto c : cases) {
    f.bench.variables.set(1004, c.value);
    core::Pixel p = f.draw().at(15, 75);
    EXPECT_TRUE(same_rgb(p, core::pack(c.r, c.g, c.b))) << "value " << c.value;
  }
}

TEST(RenderKinds, SpriteShowsOnlyThroughItsMask) {
  Frame f(test::test_gauge_path("kinds"));
  f.bench.variables.set(1001, std::nan(""));  // no needle in the way
  f.bench.variables.set(1006, 10);            // the sprite 10 pixels down
  core::Image img = f.draw();
  EXPECT_TRUE(same_rgb(img.at(50, 45), kYellow));  // inside the disc, on the sprite
  EXPECT_TRUE(same_rgb(img.at(50, 25), kGrey));    // inside the disc, above the shifted sprite
  EXPECT_TRUE(same_rgb(img.at(50, 82), kWhite));   // the ring is drawn over the sprite
  EXPECT_TRUE(same_rgb(img.at(90, 90), kGrey));    // outside: hidden, the face shows
}

TEST(RenderKinds, NeedlePointsAlongItsCalibration) {
  Frame f(test::test_gauge_path("kinds"));
  f.bench.variables.set(1007, 45);  // turn the sprite so its corners leave the disc
  const struct {
    double value;
    int x, y;
  } tips[] = {{0, 50, 18}, {50, 82, 50}, {100, 50, 82}};
  for (auto t : tips) {
    f.bench.variables.set(1001, t.value);
    f.bench.variables.set(1005, -100);  // sprite out of the window
    core::Image img = f.draw();
    EXPECT_TRUE(same_rgb(img.at(t.x, t.y), kWhite)) << "value " << t.value;
  }
}

TEST(RenderKinds, AtNightBrightElementsAreLitAndTheRestDimmed) {
  Frame f(test::test_gauge_path("kinds"));
  f.bench.variables.set(1004, 1);
  core::Image day = f.draw(core::Lighting::Day), night = f.draw(core::Lighting::Night);
  // The face has no callback and never turns Bright: dimmed. The icon's callback set Bright.
  EXPECT_LT(int(red(night.at(95, 95))) + green(night.at(95, 95)),
            int(red(day.at(95, 95))) + green(day.at(95, 95)));
  EXPECT_GT(green(night.at(15, 75)), 2 * green(night.at(95, 95)));
}

TEST(RenderBitmaps, MalformedOrMissingBitmapsAreRefusedByName) {
  const struct {
    uint32_t id;
    const char* error;
  } cases[] = {{0x7001, "bitmap 0x7001: "},
               {0x7002, "bitmap 0x7002: "},
               {0x7003, "bitmap 0x7003: "},
               {0x7004, "bitmap 0x7004: "},
               {0x7777, "bitmap 0x7777: no such bitmap"}};
  Frame f(test::test_gauge_path("kinds"));
  f.draw();
  gauge::ElementHeader* face = f.gauge->elements[0].element;
  for (auto c : cases) {
    face->bitmap_id = c.id;
    try {
      host::make_scene(*f.gauge, f.pictures, core::Lighting::Day);
      ADD_FAILURE() << "no error for 0x" << std::hex << c.id;
    } catch (const host::ModuleError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("kinds.gau: element 1 (StaticImage): "), std::string::npos) << what;
      EXPECT_NE(what.find(c.error), std::string::npos) << what;
      EXPECT_GT(what.size(), what.find(c.error) + std::strlen(c.error)) << what;
    }
  }
  face->bitmap_id = 0x100;
}

}  // namespace
