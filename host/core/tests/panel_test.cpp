// Panel files and putting a panel's gauges together.
#include <gtest/gtest.h>

#include "host/core/compose.h"
#include "host/core/panel_config.h"
#include "host/core/variables.h"

namespace {

constexpr char kPanel[] = R"(// a panel written by hand
[Window Titles]
Window00=Main panel
Window01=Throttle

[VIEWS]
VIEW_FORWARD_WINDOWS=MAIN_PANEL

[Window00]
FILE=panel.bmp
size_mm=1024, 768
gauge00=ZB_Quen_VSI!ZB_Quen_VSI, 10, 20, 147, 147   ; the VSI
GAUGE01 = ZB_Quen_Att , 200,20,200
unknown_key=whatever

[window01]
gauge00=ZB_Quen_Throt!ZB_Quen_Throt,0,0
)";

TEST(PanelConfig, ReadsWindowsAndGaugeLinesAndIgnoresTheRest) {
  core::PanelConfig c = core::parse_panel_config(kPanel, "panel.cfg");
  ASSERT_EQ(c.windows.size(), 2u);
  const core::PanelWindow& w = c.windows[0];
  EXPECT_EQ(w.section, "Window00");
  EXPECT_EQ(w.title, "Main panel");
  EXPECT_EQ(w.width, 1024);
  EXPECT_EQ(w.height, 768);
  EXPECT_EQ(w.background, "panel.bmp");
  ASSERT_EQ(w.gauges.size(), 2u);
  EXPECT_EQ(w.gauges[0].module, "ZB_Quen_VSI");
  EXPECT_EQ(w.gauges[0].gauge, "ZB_Quen_VSI");
  EXPECT_EQ(w.gauges[0].line, 12);
  EXPECT_EQ((std::tuple(w.gauges[0].x, w.gauges[0].y, *w.gauges[0].width, *w.gauges[0].height)),
            std::tuple(10, 20, 147, 147));
  EXPECT_EQ(w.gauges[1].module, "ZB_Quen_Att");
  EXPECT_EQ(w.gauges[1].gauge, "");
  EXPECT_EQ(w.gauges[1].width, 200);
  EXPECT_FALSE(w.gauges[1].height);
  EXPECT_EQ(c.windows[1].title, "Throttle");
  EXPECT_FALSE(c.windows[1].gauges[0].width);
}

TEST(PanelConfig, MalformedLinesAreErrorsWithTheirNumber) {
  const struct { const char* text; const char* message; } cases[] = {
      {"[Window00]\ngauge00=A!B, 1\n", "p.cfg:2: gauge00: expected MODULE!GAUGE, x, y"},
      {"[Window00]\n\ngauge07=A!B, 1, two\n", "p.cfg:3: gauge07: malformed number \"two\""},
      {"[Window00]\ngauge00=!B, 1, 2\n", "p.cfg:2: gauge00: no module named"},
      {"[Window00]\ngauge00=A, 1, 2, 0, 5\n", "p.cfg:2: gauge00: width and height must be"},
      {"[Window00]\ngauge00=A, 1, 2, 3, 4, 5, 6\n", "p.cfg:2: gauge00: too many fields"},
      {"[Window00\n", "p.cfg:1: section name without its closing ]"},
      {"[Window00]\nsize_mm=wide\n", "p.cfg:2: size_mm: expected WIDTH"},
  };
  for (auto c : cases) {
    try {
      core::parse_panel_config(c.text, "p.cfg");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const core::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Gauge lines outside a window section are someone else's business.
  EXPECT_TRUE(core::parse_panel_config("[Other]\ngauge00=whatever\n", "p.cfg").windows.empty());
}

TEST(PanelConfig, PlacementKeepsProportionsWhenTheHeightIsLeftOut) {
  core::PanelGauge g;
  g.x = 5;
  g.y = 6;
  auto r = core::place(g, 303, 436);
  EXPECT_EQ((std::tuple(r.x, r.y, r.width, r.height)), std::tuple(5, 6, 303, 436));
  g.width = 151;
  r = core::place(g, 303, 436);
  EXPECT_EQ(r.height, 217);  // 151 * 436 / 303 = 217.3
  g.height = 100;
  EXPECT_EQ(core::place(g, 303, 436).height, 100);
}

TEST(Compose, LaysScaledImagesOverTheTargetAndCutsAtItsEdges) {
  core::Image target(4, 4, core::pack(0, 0, 255));
  core::Image red(2, 2, core::pack(255, 0, 0));
  red.at(1, 1) = 0;  // transparent
  core::draw_over(target, red, -1, 2, 4, 4);  // 2 x 2 scaled to 4 x 4, partly outside
  EXPECT_EQ(target.at(0, 2), core::pack(255, 0, 0));
  EXPECT_EQ(target.at(0, 0), core::pack(0, 0, 255));
  EXPECT_EQ(target.at(3, 3), core::pack(0, 0, 255));  // under the transparent quarter
  core::Image half(1, 1, core::pack(255, 255, 255, 128));
  core::Image black(1, 1, core::pack(0, 0, 0, 255));
  core::draw_over(black, half, 0, 0, 1, 1);
  EXPECT_EQ(black.at(0, 0), core::pack(128, 128, 128, 255));
}

}  // namespace
