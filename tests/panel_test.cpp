// A panel window laid out as the simulator does it: gauges scaled to their places, missing ones
// reported by line, the mouse reaching the gauge under it at the gauge's own pixels.
#include <gtest/gtest.h>

#include "host/core/compose.h"
#include "host/win32/panel.h"
#include "tests/support.h"

namespace {

constexpr char kPanel[] = R"([Window00]
gauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0, 303, 436
gauge01=ZB_Quen_Throt, 400, 100, 151
gauge02=NoSuch!NoSuch, 10, 10, 50, 50
gauge03=ZB_Quen_Throt!Elsewhere, 10, 10
gauge04=kinds!kinds, 600, 0, 200, 200
)";

struct PanelRun {
  host::Workbench bench;
  std::unique_ptr<host::Panel> panel;
  PanelRun() {
    test::make_sound_present(false);
    bench.variables.load_cruise();
    bench.response_model = false;
    core::PanelConfig config = core::parse_panel_config(kPanel, "panel.cfg");
    // Shipped and test modules side by side: the test modules' folder holds only those, so the
    // panel's modules come from a folder that has both (the shipped throttle is copied there).
    std::string dir = test::build_dir() + "\\test-gauges";
    CopyFileA(test::gauge_path("ZB_Quen_Throt").c_str(), (dir + "\\ZB_Quen_Throt.gau").c_str(), FALSE);
    panel = std::make_unique<host::Panel>(bench, config.windows[0], "panel.cfg", dir, dir);
    for (int i = 0; i < 3; ++i) panel->frame();
  }
};

TEST(Panel, PlacesAndScalesGaugesAndReportsMissingOnesByLine) {
  PanelRun run;
  auto& items = run.panel->items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ((std::tuple(items[1].rect.x, items[1].rect.y, items[1].rect.width, items[1].rect.height)),
            std::tuple(400, 100, 151, 217));
  EXPECT_EQ(run.panel->width(), 800);
  EXPECT_EQ(run.panel->height(), 436);
  auto problems = run.panel->problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("panel.cfg:4: gauge02: "), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("NoSuch.gau: no such file"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("panel.cfg:5: gauge03: "), std::string::npos) << problems[1];
  EXPECT_NE(problems[1].find("no gauge named \"Elsewhere\""), std::string::npos) << problems[1];
  // Two lines of one module share one load of it, as in the simulator.
  EXPECT_EQ(items[0].instance->module, items[1].instance->module);

  core::Image image = run.panel->render(core::Lighting::Day);
  host::PictureCache pictures;
  core::Image throttle = core::render(host::make_scene(*items[0].instance, pictures, core::Lighting::Day));
  core::Image kinds = core::render(host::make_scene(*items[4].instance, pictures, core::Lighting::Day));
  // At its own size a gauge lands pixel for pixel; scaled, its flat face keeps its colour.
  for (int y = 0; y < 436; y += 7)
    for (int x = 0; x < 303; x += 5)
      if (core::alpha(throttle.at(x, y)) == 255) ASSERT_EQ(image.at(x, y), throttle.at(x, y)) << x << "," << y;
  EXPECT_EQ(image.at(600 + 190, 190), kinds.at(95, 95));
}

TEST(Panel, TheMouseReachesTheGaugeUnderItAtItsOwnPixels) {
  PanelRun run;
  // The throttle at (400, 100) is drawn at 151 x 217 of its 303 x 436: the centre of panel pixel
  // (460, 150) is gauge pixel (120, 101), two rows into lever 2's area; (460, 175) is row 151.
  run.panel->press(460, 150);
  run.panel->move(460, 175);
  run.panel->release();
  ASSERT_EQ(run.bench.events.size(), 2u);
  EXPECT_EQ(run.bench.events[0].id, 65821u);
  EXPECT_EQ(int32_t(run.bench.events[0].value), 9800);
  EXPECT_EQ(int32_t(run.bench.events[1].value), 4800);
  run.panel->press(300, 430);  // on the panel between gauges: nothing
  EXPECT_EQ(run.bench.events.size(), 2u);
}

TEST(Panel, AReloadRestartsOneModulesGaugesFromItsNewFileAndRetriesLinesThatFailed) {
  test::make_sound_present(false);
  host::Workbench bench;
  bench.variables.load_cruise();
  std::string dir = test::build_dir() + "\\tests\\panel-reload";
  CreateDirectoryA(dir.c_str(), nullptr);
  CopyFileA(test::test_gauge_path("kinds").c_str(), (dir + "\\kinds.gau").c_str(), FALSE);
  CopyFileA(test::gauge_path("ZB_Quen_Throt").c_str(), (dir + "\\ZB_Quen_Throt.gau").c_str(), FALSE);
  DeleteFileA((dir + "\\later.gau").c_str());
  core::PanelConfig config = core::parse_panel_config(
      "[Window00]\ngauge00=kinds, 0, 0\ngauge01=ZB_Quen_Throt, 100, 0\ngauge02=later, 0, 100\n", "panel.cfg");
  host::Panel panel(bench, config.windows[0], "panel.cfg", dir, dir);
  auto& items = panel.items();
  ASSERT_NE(items[0].instance, nullptr);
  ASSERT_EQ(items[2].instance, nullptr);
  host::GaugeInstance* throttle = items[1].instance;
  bench.variables.set(1001, 42);

  panel.reload("kinds", test::test_gauge_path("kinds_reduced"));
  ASSERT_NE(items[0].instance, nullptr);
  EXPECT_STREQ(items[0].instance->header->name, "kinds_reduced");
  EXPECT_EQ(items[0].instance->phase, host::Phase::Initialized);
  EXPECT_EQ(items[1].instance, throttle);  // the other module's gauge runs on
  EXPECT_EQ(bench.instances().size(), 2u);  // the old instance is gone
  panel.frame();
  EXPECT_EQ(items[0].instance->elements[1].results[0], 42);  // on the same variables

  // The missing module's file appears: its line runs.
  CopyFileA(test::test_gauge_path("kinds").c_str(), (dir + "\\later.gau").c_str(), FALSE);
  panel.reload("later");
  ASSERT_NE(items[2].instance, nullptr);
  EXPECT_EQ(items[2].problem, "");
  EXPECT_EQ(items[2].rect.width, 100);
  EXPECT_TRUE(panel.problems().empty());
}

}  // namespace
