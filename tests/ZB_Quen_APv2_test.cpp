// ZB_Quen_APv2: its records as the simulator reads them, its click areas, and its pictures
// following the autopilot variables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/win32/scene.h"
#include "tests/support.h"

namespace {

using namespace gauge;

class Autopilot : public testing::Test {
 protected:
  void SetUp() override {
    test::make_sound_present(false);
    bench.response_model = false;
    m = &bench.load(test::gauge_path("ZB_Quen_APv2"));
    g = &bench.create(*m);
    bench.start(*g);
    bench.frame(*g);
  }
  void click(int x, int y) {
    bench.press(*g, x, y);
    bench.release(*g);
  }
  void set_all(double v) {
    for (uint32_t token : {103u, 105u, 106u, 108u, 112u, 113u, 115u, 117u, 848u})
      bench.variables.set(token, v);
    bench.frame(*g);
  }
  host::Workbench bench;
  host::Module* m = nullptr;
  host::GaugeInstance* g = nullptr;
};

// The Icons in chain order after the face, with the click area and event of each control.
struct Control {
  const char* name;
  uint32_t bitmap;
  int x, y;
  uint32_t token;
  Box box;         // all zero: no area
  uint32_t event;
};

constexpr Control kIcons[] = {
    {"master", 0x1100, 3, 72, 103, {28, 70, 31, 40}, 65580},
    {"lamp", 0x1500, 30, 117, 103, {}, 0},
    {"HDG", 0x2500, 40, 40, 106, {46, 43, 17, 21}, 65798},
    {"ALT", 0x2600, 66, 40, 108, {73, 44, 15, 20}, 65799},
    {"SPD", 0x2700, 92, 40, 115, {98, 44, 17, 19}, 65891},
    {"MACH", 0x2800, 118, 40, 117, {125, 44, 17, 20}, 65915},
    {"NAV", 0x2900, 52, 128, 105, {58, 133, 18, 18}, 65729},
    {"APPR", 0x3000, 82, 128, 112, {88, 132, 18, 20}, 65724},
    {"BC", 0x3100, 113, 128, 113, {119, 132, 17, 20}, 65810},
    {"GPS", 0x3200, 117, 79, 848, {123, 83, 18, 21}, 66375},
};
constexpr int kFirstButton = 2;  // kIcons[2..9] are the mode buttons

TEST_F(Autopilot, RecordsAreThePanel) {
  const GaugeHeader* h = g->header;
  test::expect_header(*g, "ZB_Quen_APv2", 11);
  ASSERT_EQ(g->elements.size(), 11u);
  const ElementHeader* face = g->elements[0].element;
  EXPECT_EQ(face->kind, ElementKind::StaticImage);
  EXPECT_EQ(face->bitmap_id, 0x2400u);
  EXPECT_EQ(face->position.x, 0);
  EXPECT_EQ(face->position.y, 0);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(kIcons[i].name);
    auto* icon = reinterpret_cast<const Icon*>(g->elements[i + 1].element);
    EXPECT_EQ(icon->header.kind, ElementKind::Icon);
    EXPECT_EQ(icon->header.bitmap_id, kIcons[i].bitmap);
    EXPECT_EQ(icon->header.position.x, kIcons[i].x);
    EXPECT_EQ(icon->header.position.y, kIcons[i].y);
    EXPECT_EQ(icon->var.token, kIcons[i].token);
    EXPECT_EQ(icon->switch_mode, 3u);
    EXPECT_EQ(icon->picture_count, 2u);
    // Bright is the callbacks' to set; the rest is as loaded.
    EXPECT_EQ(icon->header.image_flags & ~image_flags::kBright, 0x83u);
    EXPECT_EQ(icon->header.children == nullptr, i == 9);
    EXPECT_NE(icon->header.failures, g->elements[i].element->failures);
    EXPECT_EQ(icon->header.failures[0].key, 0u);
  }

  const MouseArea* a = h->mouse_areas;
  EXPECT_EQ(a[0].kind, MouseAreaKind::Parent);
  EXPECT_EQ(a[1].kind, MouseAreaKind::Tooltip);
  EXPECT_STREQ(a[1].target.text, "Autopilot");
  EXPECT_EQ(a[1].argument[0], 0u);
  int area = 2;
  for (const Control& c : kIcons) {
    if (c.event == 0) continue;
    SCOPED_TRACE(c.name);
    const MouseArea& child = a[area++];
    EXPECT_EQ(child.kind, MouseAreaKind::Child);
    EXPECT_EQ(child.box.x, c.box.x);
    EXPECT_EQ(child.box.y, c.box.y);
    EXPECT_EQ(child.box.width, c.box.width);
    EXPECT_EQ(child.box.height, c.box.height);
    EXPECT_EQ(child.cursor, 5);
    EXPECT_EQ(child.help_id, 0u);
    EXPECT_EQ(child.flags, 0x20000000u);
    EXPECT_EQ(child.event_id, 0u);
    EXPECT_EQ(child.argument, nullptr);
  }
  EXPECT_EQ(area, 11);
  EXPECT_EQ(a[11].kind, MouseAreaKind::EndParent);
  EXPECT_EQ(a[12].kind, MouseAreaKind::EndOfList);
}

// A click sends its control's event with value 0, once, whatever the pictures show; only the
// nine boxes answer, each over its whole box and not a pixel beyond.
TEST_F(Autopilot, ClicksSendTheirEventsOnlyInsideTheBoxes) {
  struct Case {
    int x, y;
    uint32_t event;  // 0: nothing is sent
  };
  std::vector<Case> cases = {
      {28, 70, 65580},  // above the switch picture, inside its box
      {64, 50, 0},      // on the HDG button, right of its box
      {39, 126, 0},     // the master lamp
      {100, 100, 0},    // the bare face
      {13, 100, 0},     // the face left of the switch socket
      {2, 2, 0},        // outside the round plate
  };
  for (const Control& c : kIcons) {
    if (c.event == 0) continue;
    const Box& b = c.box;
    const int right = b.x + b.width - 1, bottom = b.y + b.height - 1;
    cases.insert(cases.end(), {{b.x + b.width / 2, b.y + b.height / 2, c.event},
                               {b.x, b.y, c.event},
                               {right, bottom, c.event},
                               {b.x - 1, b.y, 0},
                               {right + 1, bottom, 0},
                               {b.x, b.y - 1, 0},
                               {right, bottom + 1, 0}});
  }
  for (double shown : {0.0, 1.0}) {
    set_all(shown);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") showing " << shown);
      bench.events.clear();
      click(c.x, c.y);
      if (c.event == 0) {
        EXPECT_TRUE(bench.events.empty());
        continue;
      }
      ASSERT_EQ(bench.events.size(), 1u);
      EXPECT_EQ(bench.events[0].id, c.event);
      EXPECT_EQ(bench.events[0].value, 0u);
    }
  }
}

TEST_F(Autopilot, EveryClickSendsAgainAndChangesNoPicture) {
  bench.variables.set(106, 1);
  bench.frame(*g);
  click(54, 53);
  click(54, 53);
  ASSERT_EQ(bench.events.size(), 2u);
  EXPECT_EQ(bench.events[0].id, 65798u);
  EXPECT_EQ(bench.events[1].id, 65798u);
  bench.frame(*g);
  EXPECT_EQ(g->elements[3].results.value, 1.0);  // still what the simulator says
  EXPECT_EQ(bench.variables.get(106), 1.0);
}

// Each Icon shows its own token's value, unclamped and unrounded; switch and lamp share 103.
TEST_F(Autopilot, PicturesFollowTheirTokens) {
  const double values[] = {1, 0, 2, -1, 0.4, 1e9, std::numeric_limits<double>::quiet_NaN()};
  for (int lit = 0; lit < 10; ++lit) {
    for (double v : values) {
      set_all(0);
      bench.variables.set(kIcons[lit].token, v);
      bench.frame(*g);
      for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(testing::Message() << kIcons[lit].name << " at " << v << ", " << kIcons[i].name);
        const double r = g->elements[i + 1].results.value;
        if (kIcons[i].token != kIcons[lit].token) {
          EXPECT_EQ(r, 0.0);
        } else if (std::isnan(v)) {
          EXPECT_TRUE(std::isnan(r));
        } else {
          EXPECT_EQ(r, v);
        }
        EXPECT_TRUE(g->elements[i + 1].element->image_flags & image_flags::kBright);
      }
    }
  }
}

bool green_at(const core::Image& img, int x, int y) {
  const core::Pixel p = img.at(x, y);
  return core::green(p) > 150 && core::green(p) > core::red(p) + 60;
}

// A lit mode shows a green square in its button, and only there; the lamp lights with the
// master.
TEST_F(Autopilot, ALitModeShowsItsGreenSquare) {
  host::PictureCache pictures;
  for (int lit = kFirstButton; lit < 10; ++lit) {
    set_all(0);
    bench.variables.set(kIcons[lit].token, 1);
    host::settle(bench, *g);
    const core::Image img = core::render(host::make_scene(*g, pictures, core::Lighting::Day));
    for (int i = kFirstButton; i < 10; ++i) {
      SCOPED_TRACE(testing::Message() << kIcons[lit].name << " lit, " << kIcons[i].name);
      EXPECT_EQ(green_at(img, kIcons[i].x + 15, kIcons[i].y + 14), i == lit);
    }
    EXPECT_FALSE(green_at(img, 39, 126));
  }
  set_all(0);
  bench.variables.set(103, 1);
  host::settle(bench, *g);
  EXPECT_TRUE(green_at(core::render(host::make_scene(*g, pictures, core::Lighting::Day)), 39, 126));
}

// With the simulator answering, a click changes what the panel shows on the next frame.
TEST(AutopilotResponse, ClicksLightTheirButtonsOnTheNextFrame) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& g = bench.create(bench.load(test::gauge_path("ZB_Quen_APv2")));
  bench.start(g);
  bench.frame(g);
  ASSERT_EQ(g.elements[3].results.value, 0.0);
  bench.press(g, 54, 53);  // HDG
  bench.release(g);
  bench.frame(g);
  EXPECT_EQ(g.elements[3].results.value, 1.0);
  host::PictureCache pictures;
  EXPECT_TRUE(green_at(core::render(host::make_scene(g, pictures, core::Lighting::Day)), 55, 54));

  bench.press(g, 43, 90);  // master: switch and lamp together
  bench.release(g);
  bench.frame(g);
  EXPECT_EQ(g.elements[1].results.value, 1.0);
  EXPECT_EQ(g.elements[2].results.value, 1.0);
  bench.press(g, 43, 90);
  bench.release(g);
  bench.frame(g);
  EXPECT_EQ(g.elements[1].results.value, 0.0);
  EXPECT_EQ(g.elements[2].results.value, 0.0);
  EXPECT_EQ(g.elements[3].results.value, 1.0);
}

}  // namespace
