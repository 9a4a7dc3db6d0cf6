// ZB_Quen_APv2: its click areas, and its pictures following the autopilot variables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "autopilot/ZB_Quen_APv2/autopilot.h"
#include "tests/support.h"

namespace {

using namespace gauge;

class Autopilot : public test::GaugeTest {
 protected:
  Autopilot() : GaugeTest({.module = "ZB_Quen_APv2"}) {}
  void SetUp() override {
    GaugeTest::SetUp();
    bench.frame(*g);
  }
  void set_all(double v) {
    for (uint32_t token : {103u, 105u, 106u, 108u, 112u, 113u, 115u, 117u, 848u})
      bench.variables.set(token, v);
    bench.frame(*g);
  }
};

// The Icons in chain order after the face: where each stands and its click area, as the
// geometry header gives them to the records and the artwork alike, and the simulator's own
// numbers: the variable each follows and the key event its click sends.
struct Control {
  const char* name;
  Point position;
  uint32_t token;
  Box box;  // all zero: no area
  uint32_t event;
};

namespace ap = autopilot;
// clang-format off
constexpr Control kIcons[] = {
    {"master", ap::kMaster.position, 103, ap::kMaster.box, 65580},
    {"lamp", ap::kLamp, 103, {}, 0},
    {"HDG", ap::kHdg.position, 106, ap::kHdg.box, 65798},
    {"ALT", ap::kAlt.position, 108, ap::kAlt.box, 65799},
    {"SPD", ap::kSpd.position, 115, ap::kSpd.box, 65891},
    {"MACH", ap::kMach.position, 117, ap::kMach.box, 65915},
    {"NAV", ap::kNav.position, 105, ap::kNav.box, 65729},
    {"APPR", ap::kAppr.position, 112, ap::kAppr.box, 65724},
    {"BC", ap::kBc.position, 113, ap::kBc.box, 65810},
    {"GPS", ap::kGps.position, 848, ap::kGps.box, 66375},
};
// clang-format on
constexpr int kFirstButton = 2;  // kIcons[2..9] are the mode buttons

// The middle of a click area, of a button's pictures, and of the master lamp.
constexpr Point middle(const Box& b) { return {b.x + b.width / 2, b.y + b.height / 2}; }
constexpr Point button_middle(Point p) {
  return {p.x + ap::kButtonWidth / 2, p.y + ap::kButtonHeight / 2};
}
constexpr Point kLampMiddle{ap::kLamp.x + ap::kLampSize / 2, ap::kLamp.y + ap::kLampSize / 2};

// A click sends its control's event with value 0, once, whatever the pictures show; only the
// nine boxes answer, each over its whole box and not a pixel beyond.
TEST_F(Autopilot, ClicksSendTheirEventsOnlyInsideTheBoxes) {
  struct Case {
    int x, y;
    uint32_t event;  // 0: nothing is sent
  };
  std::vector<Case> cases = {
      {28, 70, 65580},                    // above the switch picture, inside its box
      {64, 50, 0},                        // on the HDG button, right of its box
      {kLampMiddle.x, kLampMiddle.y, 0},  // the master lamp
      {100, 100, 0},                      // the bare face
      {13, 100, 0},                       // the face left of the switch socket
      {2, 2, 0},                          // outside the round plate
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
  const Point hdg = middle(ap::kHdg.box);
  click(hdg.x, hdg.y);
  click(hdg.x, hdg.y);
  ASSERT_EQ(bench.events.size(), 2u);
  EXPECT_EQ(bench.events[0].id, 65798u);
  EXPECT_EQ(bench.events[1].id, 65798u);
  bench.frame(*g);
  EXPECT_EQ(result(3), 1.0);  // still what the simulator says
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
        SCOPED_TRACE(testing::Message()
                     << kIcons[lit].name << " at " << v << ", " << kIcons[i].name);
        const double want = kIcons[i].token == kIcons[lit].token ? v : 0.0;
        EXPECT_TRUE(test::same(result(i + 1), want)) << result(i + 1);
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
  for (int lit = kFirstButton; lit < 10; ++lit) {
    set_all(0);
    bench.variables.set(kIcons[lit].token, 1);
    const core::Image img = picture();
    for (int i = kFirstButton; i < 10; ++i) {
      SCOPED_TRACE(testing::Message() << kIcons[lit].name << " lit, " << kIcons[i].name);
      const Point at = button_middle(kIcons[i].position);
      EXPECT_EQ(green_at(img, at.x, at.y), i == lit);
    }
    EXPECT_FALSE(green_at(img, kLampMiddle.x, kLampMiddle.y));
  }
  set_all(0);
  bench.variables.set(103, 1);
  EXPECT_TRUE(green_at(picture(), kLampMiddle.x, kLampMiddle.y));
}

// With the simulator answering, a click changes what the panel shows on the next frame.
class AutopilotResponse : public test::GaugeTest {
 protected:
  AutopilotResponse() : GaugeTest({.module = "ZB_Quen_APv2", .response_model = true}) {}
};

TEST_F(AutopilotResponse, ClicksLightTheirButtonsOnTheNextFrame) {
  bench.frame(*g);
  ASSERT_EQ(result(3), 0.0);
  const Point hdg = middle(ap::kHdg.box), master = middle(ap::kMaster.box);
  click(hdg.x, hdg.y);
  bench.frame(*g);
  EXPECT_EQ(result(3), 1.0);
  const Point lit = button_middle(ap::kHdg.position);
  EXPECT_TRUE(green_at(picture(), lit.x, lit.y));

  click(master.x, master.y);  // switch and lamp together
  bench.frame(*g);
  EXPECT_EQ(result(1), 1.0);
  EXPECT_EQ(result(2), 1.0);
  click(master.x, master.y);
  bench.frame(*g);
  EXPECT_EQ(result(1), 0.0);
  EXPECT_EQ(result(2), 0.0);
  EXPECT_EQ(result(3), 1.0);
}

}  // namespace
