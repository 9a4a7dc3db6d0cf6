// A panel window laid out as the simulator does it: gauges scaled to their places, missing ones
// reported by line, the mouse reaching the gauge under it at the gauge's own pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

#include "host/core/compose.h"
#include "host/core/dib.h"
#include "host/core/panel_config.h"
#include "host/core/text.h"
#include "host/win32/panel.h"
#include "host/win32/timeline.h"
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
    CopyFileA(test::gauge_path("ZB_Quen_Throt").c_str(), (dir + "\\ZB_Quen_Throt.gau").c_str(),
              FALSE);
    panel = std::make_unique<host::Panel>(bench, config.windows[0], "panel.cfg", dir, dir);
    for (int i = 0; i < 3; ++i) panel->frame();
  }
};

TEST(Panel, PlacesAndScalesGaugesAndReportsMissingOnesByLine) {
  PanelRun run;
  auto& items = run.panel->items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(
      (std::tuple(items[1].rect.x, items[1].rect.y, items[1].rect.width, items[1].rect.height)),
      std::tuple(400, 100, 151, 217));
  EXPECT_EQ(run.panel->width(), 800);
  EXPECT_EQ(run.panel->height(), 436);
  auto problems = run.panel->problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("panel.cfg:4: gauge02: "), std::string::npos) << problems[0];
  // The folder it was looked for in, with one kind of separator, and where else to look.
  EXPECT_NE(problems[0].find("no module NoSuch.gau in " + test::build_dir() +
                             "\\test-gauges (use --gauges DIR "
                             "for another folder)"),
            std::string::npos)
      << problems[0];
  EXPECT_NE(problems[1].find("panel.cfg:5: gauge03: "), std::string::npos) << problems[1];
  EXPECT_NE(
      problems[1].find("no gauge named \"Elsewhere\" in ZB_Quen_Throt.gau; it holds ZB_Quen_Throt"),
      std::string::npos)
      << problems[1];
  // Two lines of one module share one load of it, as in the simulator.
  EXPECT_EQ(items[0].instance->module, items[1].instance->module);

  core::Image image = run.panel->render(core::Lighting::Day);
  host::PictureCache pictures;
  core::Image throttle =
      core::render(host::make_scene(*items[0].instance, pictures, core::Lighting::Day));
  core::Image kinds =
      core::render(host::make_scene(*items[4].instance, pictures, core::Lighting::Day));
  // At its own size a gauge lands pixel for pixel; scaled, its flat face keeps its colour.
  for (int y = 0; y < 436; y += 7)
    for (int x = 0; x < 303; x += 5)
      if (core::alpha(throttle.at(x, y)) == 255) {
        ASSERT_EQ(image.at(x, y), throttle.at(x, y)) << x << "," << y;
      }
  EXPECT_EQ(image.at(600 + 190, 190), kinds.at(95, 95));
}

// Drawn again after its gauges moved, after a change of light, with nothing changed, after a
// gauge was moved on the panel and after one was taken off it, the panel is what drawing it from
// scratch gives: every gauge's picture fresh, scaled and laid over the panel's colour in line
// order.
TEST(Panel, ARenderThatReusesTheLastOneEqualsAFreshOne) {
  PanelRun run;
  const core::Image first = run.panel->render(core::Lighting::Day);
  const core::Pixel colour = first.at(799, 435);  // where no gauge is
  auto fresh = [&](core::Lighting lighting) {
    core::Image want(run.panel->width(), run.panel->height(), colour);
    host::PictureCache pictures;
    for (const auto& i : run.panel->items()) {
      if (i.instance && i.instance->faulted()) continue;  // left alone, not drawn
      core::Image gauge = i.instance
                              ? core::render(host::make_scene(*i.instance, pictures, lighting))
                              : host::placeholder(i);
      core::draw_over(want, gauge, i.rect.x, i.rect.y, i.rect.width, i.rect.height);
    }
    return want;
  };
  EXPECT_EQ(first.pixels, fresh(core::Lighting::Day).pixels);
  for (const auto& v : core::catalogue()) run.bench.variables.set(v.token, v.cruise * 0.5 + 1);
  for (int i = 0; i < 3; ++i) run.panel->frame();
  const core::Image moved = run.panel->render(core::Lighting::Day);
  EXPECT_NE(moved.pixels, first.pixels);  // the gauges did move
  EXPECT_EQ(moved.pixels, fresh(core::Lighting::Day).pixels);
  EXPECT_EQ(run.panel->render(core::Lighting::Night).pixels, fresh(core::Lighting::Night).pixels);
  run.panel->frame();
  EXPECT_EQ(run.panel->render(core::Lighting::Night).pixels, fresh(core::Lighting::Night).pixels);
  EXPECT_EQ(run.panel->render(core::Lighting::Day).pixels, moved.pixels);
  run.panel->items()[1].rect = {420, 120, 120, 180};  // a gauge moved and drawn at another size
  EXPECT_EQ(run.panel->render(core::Lighting::Day).pixels, fresh(core::Lighting::Day).pixels);
  run.panel->erase(1);  // and a gauge taken off the panel: its place shows the panel again
  EXPECT_EQ(run.panel->render(core::Lighting::Day).pixels, fresh(core::Lighting::Day).pixels);
  host::GaugeInstance* kinds = run.panel->items()[3].instance;
  ASSERT_NE(kinds, nullptr);
  kinds->fault = "kinds: crashed";  // and one that faults: so does its place
  EXPECT_EQ(run.panel->render(core::Lighting::Day).pixels, fresh(core::Lighting::Day).pixels);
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
  run.panel->release();
  run.panel->press(551, 150);  // the first pixel right of the throttle: nothing
  run.panel->release();
  EXPECT_EQ(run.bench.events.size(), 2u);
  // Each panel pixel reaches the gauge pixel under its centre, the last ones the gauge's last.
  const host::PanelItem& throttle = run.panel->items()[1];
  const struct {
    int x, y, gx, gy;
  } pixels[] = {{400, 100, 1, 1}, {475, 208, 151, 218}, {550, 316, 301, 434}};
  for (auto p : pixels) {
    int gx = -1, gy = -1;
    run.panel->gauge_point(throttle, p.x, p.y, gx, gy);
    EXPECT_EQ(std::pair(gx, gy), std::pair(p.gx, p.gy)) << p.x << ", " << p.y;
  }
  // A button let go on the panel is let go on the gauge: a held repeat area stops repeating.
  // The test gauge at (600, 0) is drawn at twice its size; its area 2 repeats while held.
  run.bench.events.clear();
  run.panel->press(600 + 2 * 35, 2 * 35);
  run.panel->release();
  run.bench.advance(1.0);
  EXPECT_EQ(run.bench.events.size(), 1u);
}

// Where gauges overlap, the mouse reaches the one drawn over the others: the later line.
TEST(Panel, WhereGaugesOverlapTheMouseReachesTheOneOnTop) {
  test::make_sound_present(false);
  host::Workbench bench;
  std::string dir = test::build_dir() + "\\test-gauges";
  core::PanelConfig config = core::parse_panel_config(
      "[Window00]\ngauge00=kinds, 0, 0\ngauge01=faulty, 40, 0, 100, 100\n", "panel.cfg");
  host::Panel panel(bench, config.windows[0], "panel.cfg", dir, dir);
  ASSERT_NE(panel.items()[0].instance, nullptr);
  // faulty has no bitmaps: it does not run, and the mouse passes through its place.
  EXPECT_EQ(panel.item_at(45, 5), &panel.items()[0]);
  core::PanelConfig two = core::parse_panel_config(
      "[Window00]\ngauge00=kinds, 0, 0\ngauge01=kinds, 40, 0\n", "panel.cfg");
  host::Panel stacked(bench, two.windows[0], "panel.cfg", dir, dir);
  EXPECT_EQ(stacked.item_at(45, 5), &stacked.items()[1]);
  EXPECT_EQ(stacked.item_at(39, 5), &stacked.items()[0]);
  EXPECT_EQ(stacked.item_at(140, 5), nullptr);
}

TEST(Panel, AReloadRestartsOneModulesGaugesFromItsNewFileAndRetriesLinesThatFailed) {
  test::make_sound_present(false);
  host::Workbench bench;
  bench.variables.load_cruise();
  std::string dir = test::build_dir() + "\\tests\\panel-reload";
  CreateDirectoryA(dir.c_str(), nullptr);
  CopyFileA(test::test_gauge_path("kinds").c_str(), (dir + "\\kinds.gau").c_str(), FALSE);
  CopyFileA(test::gauge_path("ZB_Quen_Throt").c_str(), (dir + "\\ZB_Quen_Throt.gau").c_str(),
            FALSE);
  DeleteFileA((dir + "\\later.gau").c_str());
  core::PanelConfig config = core::parse_panel_config(
      "[Window00]\ngauge00=kinds, 0, 0\ngauge01=ZB_Quen_Throt, 100, 0\ngauge02=later, 0, 100\n"
      "gauge03=KINDS, 200, 100\n",  // file names are the same in any case: one module
      "panel.cfg");
  host::Panel panel(bench, config.windows[0], "panel.cfg", dir, dir);
  auto& items = panel.items();
  ASSERT_NE(items[0].instance, nullptr);
  ASSERT_EQ(items[2].instance, nullptr);
  ASSERT_NE(items[3].instance, nullptr);
  EXPECT_EQ(items[3].instance->module, items[0].instance->module);
  host::GaugeInstance* throttle = items[1].instance;
  bench.variables.set(1001, 42);

  panel.reload("kinds", test::test_gauge_path("kinds_reduced"));
  ASSERT_NE(items[0].instance, nullptr);
  EXPECT_STREQ(items[0].instance->header->name, "kinds_reduced");
  EXPECT_EQ(items[0].instance->phase, host::Phase::Initialized);
  ASSERT_NE(items[3].instance, nullptr);
  EXPECT_STREQ(items[3].instance->header->name, "kinds_reduced");
  EXPECT_EQ(items[1].instance, throttle);   // the other module's gauge runs on
  EXPECT_EQ(bench.instances().size(), 3u);  // the old instances are gone
  panel.frame();
  EXPECT_EQ(items[0].instance->elements[1].results.value, 42);  // on the same variables

  // The missing module's file appears: its line runs.
  CopyFileA(test::test_gauge_path("kinds").c_str(), (dir + "\\later.gau").c_str(), FALSE);
  panel.reload("later");
  ASSERT_NE(items[2].instance, nullptr);
  EXPECT_EQ(items[2].problem, "");
  EXPECT_EQ(items[2].rect.width, 100);
  EXPECT_TRUE(panel.problems().empty());
}

// A gauge line taken out of the panel (Delete in the layout mode) ends its gauge's life as the
// simulator ends it: killed, its named variable withdrawn; one put in starts a gauge.
TEST(Panel, AGaugeTakenOutIsKilledAndOnePutInStarts) {
  test::make_sound_present(false);
  host::Workbench bench;
  std::string dir = test::build_dir() + "\\tests\\panel-erase";
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* m : {"ZB_Quen_FuelQty", "ZB_Quen_Throt"})
    CopyFileA(test::gauge_path(m).c_str(), (dir + "\\" + m + ".gau").c_str(), FALSE);
  core::PanelConfig config = core::parse_panel_config(
      "[Window00]\ngauge00=ZB_Quen_Throt, 0, 0\ngauge01=ZB_Quen_FuelQty, 400, 0\n", "panel.cfg");
  host::Panel panel(bench, config.windows[0], "panel.cfg", dir, dir);
  panel.frame();
  ASSERT_TRUE(bench.named_vars().contains("oilleft"));
  panel.erase(1);
  EXPECT_EQ(panel.items().size(), 1u);
  EXPECT_EQ(bench.instances().size(), 1u);
  EXPECT_FALSE(bench.named_vars().contains("oilleft"));
  host::PanelItem& back = panel.insert(0, config.windows[0].gauges[1]);
  ASSERT_NE(back.instance, nullptr) << back.problem;
  EXPECT_EQ(back.instance->phase, host::Phase::Initialized);
  EXPECT_TRUE(bench.named_vars().contains("oilleft"));
  EXPECT_EQ(panel.items()[1].line.module, "ZB_Quen_Throt");
}

// A scenario's mouse step on a panel of several gauges names the module of its gauge, and
// reaches that gauge.
TEST(Panel, AScenarioMouseStepNamesItsGaugeWhereThereAreSeveral) {
  PanelRun run;
  const core::Scenario sc = core::parse_scenario("panel p.cfg\nat 0 click 10 10\n", "t");
  try {
    host::Timeline timeline(run.bench, *run.panel, sc, "t");
    ADD_FAILURE() << "a click without its gauge was taken";
  } catch (const core::InputError& e) {
    EXPECT_STREQ(e.what(), "t:2: name the module of the gauge");
  }
  const core::Scenario named = core::parse_scenario("panel p.cfg\nat 0 click kinds 15 15\n", "t");
  host::Timeline timeline(run.bench, *run.panel, named, "t");
  timeline.run_frame(0);
  ASSERT_EQ(run.bench.events.size(), 1u);
  EXPECT_EQ(run.bench.events[0].module, "kinds");
}

TEST(Panel, BadLinesAreReportedInLineOrderAndTheRestOfThePanelIsDrawn) {
  test::make_sound_present(false);
  host::Workbench bench;
  bench.variables.load_cruise();
  std::string dir = test::build_dir() + "\\gauges";
  core::PanelConfig config = core::parse_panel_config(
      "[Window00]\n"
      "size_mm=400, 300\n"
      "gauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, -2147483648, 10, 10\n"
      "guage01=ZB_Quen_Throt, 0, 0\n"
      "gauge01=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0, 151, 218, text, for, another, host\n"
      "gauge02=NoSuch, 1, 2, 3, 4, a parameter\n"
      "gauge03=ZB_Quen_Throt, two, 0\n"
      "gauge04=ZB_Quen_Throt, -16384, 16384, 16384, 1\n"
      "file=nosuch.bmp\n",
      "panel.cfg");
  host::Panel panel(bench, config.windows[0], "panel.cfg", dir, dir);
  panel.frame();
  auto problems = panel.problems();
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0], "panel.cfg:3: gauge00: y must be -16384 to 16384, not \"-2147483648\"");
  EXPECT_NE(
      problems[1].find("panel.cfg:6: gauge02 (parameters \"a parameter\"): no module NoSuch.gau"),
      std::string::npos)
      << problems[1];
  EXPECT_EQ(problems[2], "panel.cfg:7: gauge03: malformed number \"two\" for x");
  EXPECT_NE(problems[3].find("panel.cfg:9: background: "), std::string::npos) << problems[3];
  EXPECT_NE(problems[3].find("nosuch.bmp: no such file"), std::string::npos) << problems[3];
  EXPECT_EQ(panel.warnings(),
            std::vector<std::string>{
                "panel.cfg:4: warning: unknown key \"guage01\" in [Window00], ignored"});

  auto& items = panel.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].line.parameters, "text, for, another, host");
  ASSERT_NE(items[0].instance, nullptr);
  // The good line is drawn as if the bad ones were not there; the one far outside is cut off.
  core::Image image = panel.render(core::Lighting::Day);
  EXPECT_EQ((std::tuple(image.width, image.height)), std::tuple(400, 300));
  host::PictureCache pictures;
  core::Image throttle =
      core::render(host::make_scene(*items[0].instance, pictures, core::Lighting::Day));
  core::Image alone(400, 300, image.at(399, 299));
  core::draw_over(alone, throttle, 0, 0, 151, 218);
  ASSERT_EQ(items[1].instance, nullptr);  // the missing module's place
  core::draw_over(alone, host::placeholder(items[1]), 1, 2, 3, 4);
  EXPECT_EQ(image.pixels, alone.pixels);
}

// A 24-bit bitmap file of `colour(x, y)`, y from the top.
void write_bitmap(const std::string& path, int w, int h,
                  const std::function<core::Rgb(int, int)>& colour) {
  const int row = (w * 3 + 3) / 4 * 4;
  std::string b(54 + size_t(row) * h, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = char(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4);
  put(26, 1, 2), put(28, 24, 2);
  for (int y = 0; y < h; ++y)  // bottom-up rows of blue, green, red
    for (int x = 0; x < w; ++x) {
      core::Rgb c = colour(x, h - 1 - y);
      size_t at = 54 + size_t(y) * row + size_t(x) * 3;
      b[at] = char(c.b), b[at + 1] = char(c.g), b[at + 2] = char(c.r);
    }
  std::ofstream(path, std::ios::binary) << b;
}

// The top half red, the bottom half green, the top-left eighth pure black.
void write_bitmap(const std::string& path, int w, int h) {
  write_bitmap(path, w, h, [&](int x, int y) {
    if (x < w / 8 && y < h / 8) return core::Rgb{0, 0, 0};
    return y < h / 2 ? core::Rgb{200, 0, 0} : core::Rgb{0, 200, 0};
  });
}

TEST(Panel, TheCanvasIsSizeMmWithTheBitmapStretchedOverIt) {
  test::make_sound_present(false);
  std::string dir = test::build_dir() + "\\tests\\panel-geometry";
  CreateDirectoryA(dir.c_str(), nullptr);
  write_bitmap(dir + "\\wide.bmp", 160, 100);
  write_bitmap(dir + "\\small.bmp", 40, 30);
  DeleteFileA((dir + "\\gone.bmp").c_str());
  const core::Pixel red = core::pack(200, 0, 0), green = core::pack(0, 200, 0);
  // clang-format off
  const struct {
    const char* lines;
    int width, height;
    core::Pixel top, bottom;  // at the middle of the top row and of the bottom row
    std::vector<std::string> notes;
  } cases[] = {
      // Only the width: the height in the bitmap's proportions, the bitmap scaled down whole.
      {"file=wide.bmp\nsize_mm=96\n", 96, 60, red, green, {}},
      {"file=wide.bmp\nsize_mm=320, 100\n", 320, 100, red, green, {}},
      {"file=small.bmp\n", 40, 30, red, green, {}},
      {"background_color=10, 20, 30\nsize_mm=50, 20\n", 50, 20, core::pack(10, 20, 30), core::pack(10, 20, 30), {}},
      // A missing file is said to be missing; file= stands in for a missing file_1024=.
      {"file=small.bmp\nfile_1024=gone.bmp\nsize_mm=80\n", 80, 60, red, green,
       {"p.cfg:3: warning: background: " + dir + "\\gone.bmp: no such file; file= \"small.bmp\" is taken instead"}},
      {"file=gone.bmp\nsize_mm=80,20\nbackground_color=1,2,3\n", 80, 20, core::pack(1, 2, 3), core::pack(1, 2, 3),
       {"p.cfg:2: background: " + dir + "\\gone.bmp: no such file"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    host::Workbench bench;
    auto config = core::parse_panel_config(std::string("[Window00]\n") + c.lines, "p.cfg");
    host::Panel panel(bench, config.windows[0], "p.cfg", dir, dir);
    const core::Image& image = panel.render(core::Lighting::Day);
    ASSERT_EQ((std::tuple(image.width, image.height)), std::tuple(c.width, c.height)) << c.lines;
    EXPECT_EQ(image.at(c.width / 2, 0), c.top) << c.lines;
    EXPECT_EQ(image.at(c.width / 2, c.height - 1), c.bottom) << c.lines;
    auto notes = panel.problems();
    for (const auto& w : panel.warnings()) notes.push_back(w);
    EXPECT_EQ(notes, c.notes) << c.lines;
    // The bitmap's pure black is see-through: the checker, not black paint.
    if (c.top == red) {
      EXPECT_NE(image.at(0, 0), core::pack(0, 0, 0)) << c.lines;
      EXPECT_EQ(core::green(image.at(0, 0)), core::red(image.at(0, 0))) << c.lines;
    }
  }
}

TEST(Panel, MissingGaugesAreDrawnAsPlaceholdersAndANameWrongOnlyInCaseIsNamed) {
  {
    PanelRun run;
    auto& items = run.panel->items();
    // A missing gauge's line without a size gets the default one.
    EXPECT_EQ((std::tuple(items[3].rect.width, items[3].rect.height)),
              std::tuple(host::kMissingSize, host::kMissingSize));
    const core::Image& image = run.panel->render(core::Lighting::Day);
    core::Image mark = host::placeholder(items[2]);
    EXPECT_EQ(image.at(10 + 1, 10 + 1), mark.at(1, 1));  // its frame
    EXPECT_NE(mark.at(1, 1), mark.at(5, 3));
  }
  host::Workbench bench;
  auto config =
      core::parse_panel_config("[Window00]\ngauge00=ZB_Quen_Throt!zb_quen_THROT, 0, 0\n", "p.cfg");
  std::string dir = test::build_dir() + "\\gauges";
  host::Panel panel(bench, config.windows[0], "p.cfg", dir, dir);
  ASSERT_EQ(panel.problems().size(), 1u);
  EXPECT_EQ(panel.problems()[0],
            "p.cfg:2: gauge00: no gauge named \"zb_quen_THROT\" in ZB_Quen_Throt.gau; did you mean "
            "\"ZB_Quen_Throt\"? (gauge names are matched exactly)");
}

// The simulator reads a window's gauge lines up to the first missing number: the lines after it
// are drawn where they would stand, outlined with why, and not run; they run once the gap is
// closed.
TEST(Panel, LinesAfterAGapInTheNumbersAreDrawnButNotRun) {
  host::Workbench bench;
  auto config = core::parse_panel_config(
      "[Window00]\ngauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0, 151, 218\n"
      "gauge02=ZB_Quen_Throt!ZB_Quen_Throt, 200, 0, 151, 218\ngauge03=NoSuch, 400, 0\n",
      "p.cfg");
  std::string dir = test::build_dir() + "\\gauges";
  host::Panel panel(bench, config.windows[0], "p.cfg", dir, dir);
  auto& items = panel.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_NE(items[0].instance, nullptr);
  for (size_t i : {1, 2}) {
    EXPECT_EQ(items[i].instance, nullptr) << i;
    EXPECT_EQ(items[i].unread, "not read: gauge numbers stop at gauge01") << i;
  }
  EXPECT_EQ(bench.instances().size(), 1u);
  EXPECT_TRUE(panel.problems().empty());  // the warning says it, once
  ASSERT_EQ(panel.warnings().size(), 1u);
  EXPECT_NE(panel.warnings()[0].find("p.cfg:3: warning: gauge01 is missing"), std::string::npos);
  panel.reload("ZB_Quen_Throt");  // a module reloaded starts only the lines read
  EXPECT_NE(items[0].instance, nullptr);
  EXPECT_EQ(items[1].instance, nullptr);
  EXPECT_FALSE(items[1].unread.empty());
  // At its line's place and size, or the default one; outlined unlike a missing gauge.
  EXPECT_EQ((std::tuple(items[1].rect.x, items[1].rect.width, items[2].rect.width)),
            std::tuple(200, 151, host::kMissingSize));
  const core::Image& image = panel.render(core::Lighting::Day);
  core::Image mark = host::placeholder(items[1]);
  EXPECT_EQ(image.at(200, 0), mark.at(0, 0));
  host::PanelItem missing = items[2];
  missing.unread.clear();
  EXPECT_NE(host::placeholder(missing).at(0, 0), host::placeholder(items[2]).at(0, 0));
  // The gap closed: they are read, the module that is there runs.
  panel.read_up_to(-1);
  EXPECT_NE(items[1].instance, nullptr);
  EXPECT_TRUE(items[1].unread.empty());
  EXPECT_EQ(items[2].instance, nullptr);
  EXPECT_NE(items[2].problem.find("no module NoSuch.gau"), std::string::npos) << items[2].problem;
  panel.read_up_to(1);
  EXPECT_EQ(items[1].instance, nullptr);
  EXPECT_EQ(bench.instances().size(), 1u);
}

using test::gaugebench;
using test::Outcome;

// A file in a folder of these tests, with "gauges" beside it holding the throttle module.
std::string write_panel_file(const std::string& name, const std::string& text) {
  std::string dir = test::build_dir() + "\\tests\\panel-files";
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA((dir + "\\gauges").c_str(), nullptr);
  CopyFileA(test::gauge_path("ZB_Quen_Throt").c_str(),
            (dir + "\\gauges\\ZB_Quen_Throt.gau").c_str(), FALSE);
  std::string path = dir + "\\" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PanelCommand, DrawsWhatItCanListsTheGaugesAndReportsEveryBadLine) {
  std::string cfg = write_panel_file("hand.cfg",
                                     "[Window Titles]\nWindow00=Main Panel\n[Window00]\n"
                                     "gauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, -2147483648, 151\n"
                                     "gauge01=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0, 151, 218, a, b\n"
                                     "gauge02=ZB_X!ZB_X, 200, 0, 50, 50\n"
                                     "guage03=ZB_Quen_Throt, 0, 0\n"
                                     "gauge03=ZB_Quen_Throt ZB_Quen_Throt, 0, 0\n"
                                     "gauge05=ZB_Quen_Throt!ZB_Quen_Throt, 300, 0, 151, 218\n");
  std::string png = test::build_dir() + "\\tests\\panel-files\\hand.png";
  DeleteFileA(png.c_str());
  // clang-format off
  const struct { const char* options; DWORD status; std::vector<std::string> texts; } cases[] = {
      {"", 1,
       {"hand.cfg:4: gauge00: y must be -16384 to 16384, not \"-2147483648\"",
        "hand.cfg:6: gauge02: no module ZB_X.gau in " + test::build_dir() +
            "\\tests\\panel-files\\gauges (use --gauges DIR for another folder)",
        "hand.cfg:7: warning: unknown key \"guage03\" in [Window00], ignored",
        "hand.cfg:8: gauge03: no module ZB_Quen_Throt ZB_Quen_Throt.gau in " + test::build_dir() +
            "\\tests\\panel-files\\gauges (use --gauges DIR for another folder); is the \"!\" "
            "between the module and the gauge missing?",
        "gauge01  ZB_Quen_Throt!ZB_Quen_Throt  at 0, 0  size 151 x 218  50 % of 303 x 436  parameters \"a, b\"",
        "gauge02  ZB_X!ZB_X  at 200, 0  size 50 x 50  missing: drawn as a placeholder",
        "gauge05  ZB_Quen_Throt!ZB_Quen_Throt  at 300, 0  size 151 x 218  not read: gauge numbers stop at gauge04: drawn as a placeholder"}},
      {" --window \"main panel\"", 1, {"hand.cfg:4: gauge00: y must be"}},
      {" --window overhead", 2, {"hand.cfg: no window \"overhead\"; the file has Window00 (Main Panel)"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    Outcome r = gaugebench("panel \"" + cfg + "\"" + c.options + " -o \"" + png + "\"");
    EXPECT_EQ(r.status, c.status) << c.options << "\n" << r.output;
    for (const auto& text : c.texts)
      EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    if (c.status == 1) { EXPECT_EQ(read_file(png).substr(1, 3), "PNG"); }
    DeleteFileA(png.c_str());
  }
}

TEST(PlayCommand, TellsTheScenarioLineOfItsTargetsErrorsAndWritesOutPngAndTxt) {
  std::string panel = write_panel_file("play.cfg", "[Window00]\ngauge00=ZB_Quen_Throt, 0, 0\n");
  std::string gauge = test::build_dir() + "\\tests\\panel-files\\gauges\\ZB_Quen_Throt.gau";
  // clang-format off
  const struct { std::string text; DWORD status; std::string message; } cases[] = {
      // An absolute target, in either form.
      {"# throttle\ngauge " + gauge + "\nat 0.1 click 80 97\n", 0, "value 10000"},
      {"panel " + panel + "\nat 0.1 click ZB_Quen_Throt 80 97\n", 0, "value 10000"},
      {"\n\npanel nosuch.cfg\n", 2, "t.scenario:3: "},
      {"panel play.cfg Overhead\n", 2, "t.scenario:1: " + panel + ": no window \"Overhead\"; the file has Window00"},
      {"gauge play.cfg\n", 2, "t.scenario:1: a gauge line names a module (.gau), not \"play.cfg\""},
      {"gauge gauges/nosuch.gau\n", 1, "t.scenario:1: "},
  };
  // clang-format on
  std::string out = test::build_dir() + "\\tests\\panel-files\\played";
  for (const auto& c : cases) {
    std::string scenario = write_panel_file("t.scenario", c.text);
    DeleteFileA((out + ".png").c_str());
    DeleteFileA((out + ".txt").c_str());
    Outcome r = gaugebench("play \"" + scenario + "\" -o \"" + out + ".png\"");
    EXPECT_EQ(r.status, c.status) << c.text << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.text << "\n" << r.output;
    if (c.status != 0) continue;
    EXPECT_NE(read_file(out + ".png").find("acTL"), std::string::npos);  // not played.png.png
    EXPECT_NE(read_file(out + ".txt").find("value 10000"), std::string::npos);
  }
}

// The product's panel, as dist/ lays it out: its background is its own bitmap, exactly the canvas
// that size_mm gives and with no pure black (which would show through), and every gauge is drawn
// between 85 % and 115 % of its own size, each way, so that it stays sharp.
TEST(ProductPanel, HasItsOwnBackgroundAndDrawsEveryGaugeNearItsOwnSize) {
  test::make_sound_present(false);
  const std::string path = test::product_panel_copy("product-panel");
  const std::string dir = path.substr(0, path.find_last_of('\\'));
  const core::PanelConfig config =
      core::parse_panel_config(core::read_file(path).value_or(""), path);
  ASSERT_EQ(config.windows.size(), 1u);
  const core::PanelWindow& window = config.windows[0];
  ASSERT_FALSE(window.background.empty());
  const std::string bytes = core::read_file(dir + "\\" + window.background).value_or("");
  ASSERT_GT(bytes.size(), 14u);
  const core::DibResult dib =
      core::decode_dib({reinterpret_cast<const uint8_t*>(bytes.data()) + 14, bytes.size() - 14});
  ASSERT_TRUE(dib) << dib.error;
  EXPECT_EQ((std::tuple(dib.image.width, dib.image.height)),
            std::tuple(window.width.value_or(0), window.height.value_or(0)));
  EXPECT_EQ(std::count(dib.image.pixels.begin(), dib.image.pixels.end(), core::Rgb{0, 0, 0}), 0);

  host::Workbench bench;
  bench.variables.load_cruise();
  host::Panel panel(bench, window, path, dir, dir + "\\gauges");
  EXPECT_TRUE(panel.problems().empty()) << panel.problems()[0];
  EXPECT_TRUE(panel.warnings().empty()) << panel.warnings()[0];
  ASSERT_EQ(panel.items().size(), 11u);
  for (const host::PanelItem& i : panel.items()) {
    SCOPED_TRACE(i.line.key);
    ASSERT_NE(i.instance, nullptr) << i.problem;
    for (double part :
         {double(i.rect.width) / i.natural_width, double(i.rect.height) / i.natural_height}) {
      EXPECT_GE(part, 0.85);
      EXPECT_LE(part, 1.15);
    }
    EXPECT_GE(i.rect.x, 0);
    EXPECT_GE(i.rect.y, 0);
    EXPECT_LE(i.rect.x + i.rect.width, panel.width());
    EXPECT_LE(i.rect.y + i.rect.height, panel.height());
  }
}

// README's picture of the whole panel is what the build draws now: `gaugebench panel` on the
// product's panel file, byte for byte. After a change to the artwork or the panel file, draw it
// again with   dist/gaugebench panel dist/panel.cfg -o docs/images/panel.png
TEST(ProductPanel, ReadmesPictureIsWhatTheBuildDraws) {
  const std::string path = test::product_panel_copy("readme-panel");
  const std::string out = path.substr(0, path.find_last_of('\\')) + "\\panel.png";
  const test::Outcome run = test::gaugebench("panel \"" + path + "\" -o \"" + out + "\"");
  ASSERT_EQ(run.status, 0u) << run.output;
  const std::optional<std::string> drawn = core::read_file(out),
                                   readme = core::read_file(README_PANEL_PICTURE);
  ASSERT_TRUE(drawn && readme);
  EXPECT_TRUE(*drawn == *readme) << README_PANEL_PICTURE
                                 << " is not the panel the build draws: draw it again with "
                                    "dist/gaugebench panel dist/panel.cfg -o docs/images/panel.png";
}

// The panel file of tests/panels in a folder of its own, with its bitmaps (the main panel's
// windscreen pure black) and the test module "kinds" as its only module.
std::string real_style_panel() {
  std::string dir = test::build_dir() + "\\tests\\real-style";
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA((dir + "\\gauges").c_str(), nullptr);
  CopyFileA(test::test_gauge_path("kinds").c_str(), (dir + "\\gauges\\kinds.gau").c_str(), FALSE);
  CopyFileA(TEST_PANELS_DIR "/real_style.cfg", (dir + "\\panel.cfg").c_str(), FALSE);
  write_bitmap(dir + "\\main.bmp", 320, 200, [](int x, int y) {
    if (y < 90 && x > 6 && x < 313 && y > 6) return core::Rgb{0, 0, 0};  // the windscreen
    return (x / 40 + y / 40) % 2 ? core::Rgb{92, 96, 104} : core::Rgb{80, 84, 92};
  });
  write_bitmap(dir + "\\overhead.bmp", 200, 60, [](int x, int) {
    return core::Rgb{uint8_t(120 + x / 10), 110, 100};
  });
  return dir + "\\panel.cfg";
}

// The picture against tests/golden/NAME; a picture that differs is left in the build tree,
// to be looked at and, when it is right, copied over the golden one.
void expect_golden_picture(const std::string& written, const std::string& name) {
  std::string golden = read_file(GOLDEN_DIR "/" + name);
  std::string actual = read_file(written);
  ASSERT_FALSE(actual.empty()) << written;
  EXPECT_TRUE(actual == golden) << name << " differs from the golden picture: see " << written
                                << "; when it is right, copy it to tests/golden/" << name;
}

TEST(PanelCommand, ARealStylePanelOfManyWindowsMatchesItsGoldenPictures) {
  std::string cfg = real_style_panel();
  std::string dir = test::build_dir() + "\\tests\\real-style";
  // clang-format off
  const struct { const char* options; const char* picture; std::vector<std::string> texts; } cases[] = {
      {" --window all", "real_style_sheet.png",
       {"Window00  Main Panel  (visible)\ngauge00  kinds!kinds  at 20, 220  size 150 x 150",
        "gauge04  Bendix_King_Radio!Bendix-King Radio Nav-Comm 1  at 420, 230  size 100 x 100  (a default size: its own is not known)  missing: drawn as a placeholder",
        "Vcockpit01  (texture)",
        "panel.cfg:40: warning: background: " + dir + "\\overhead_1024.bmp: no such file; file= \"overhead.bmp\" is taken instead",
        "panel.cfg:24: gauge02: no module SimIcons.gau in " + dir + "\\gauges"}},
      // The windows that start visible, where they start on the screen.
      {" --screen 1024x768", "real_style_screen.png", {"Window01  Radio Stack  (visible)\n"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string png = dir + "\\" + c.picture;
    DeleteFileA(png.c_str());
    Outcome r = gaugebench("panel \"" + cfg + "\"" + c.options + " -o \"" + png + "\"");
    EXPECT_EQ(r.status, 1u) << r.output;  // modules are missing
    for (const auto& text : c.texts)
      EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    expect_golden_picture(png, c.picture);
  }
  Outcome screen = gaugebench("panel \"" + cfg + "\" --screen 1024x768 -o \"" + dir + "\\s.png\"");
  EXPECT_EQ(screen.output.find("Overhead"), std::string::npos) << "a hidden window is not shown";
  // A screen size out of its range, or a screen with one window named, is a usage error.
  for (const char* bad : {" --screen 1024", " --screen 99x99", " --screen 800x600 --window GPS"}) {
    Outcome r = gaugebench("panel \"" + cfg + "\"" + bad + " -o \"" + dir + "\\s.png\"");
    EXPECT_EQ(r.status, 2u) << bad << "\n" << r.output;
    EXPECT_NE(r.output.find("--screen"), std::string::npos) << bad << "\n" << r.output;
  }
}

TEST(WindowsCommand, ListsEveryWindowWithItsStateCanvasAndProblems) {
  std::string cfg = real_style_panel();
  Outcome r = gaugebench("windows \"" + cfg + "\"");
  EXPECT_EQ(r.status, 1u) << r.output;
  // clang-format off
  const char* rows[] = {
      "section     title              ident              state    canvas     bitmap             gauges  problems\n",
      "Window00    Main Panel         MAIN_PANEL         visible  640 x 400  main.bmp           6       3 errors\n",
      "Window01    Radio Stack        RADIO_STACK_PANEL  visible  300 x 200  -                  3       2 errors\n",
      "Window02    Overhead           OVERHEAD_PANEL     hidden   400 x 120  overhead_1024.bmp  3       1 error, 1 warning\n",
      "Window03    GPS                GPS_PANEL          hidden   240 x 180  -                  1       1 error\n",
      "Window04    Throttle Quadrant  THROTTLE_PANEL     hidden   200 x 200  -                  1       none\n",
      "Vcockpit01  -                  -                  texture  256 x 256  -                  3       1 error\n",
  };
  // clang-format on
  for (const char* row : rows) EXPECT_NE(r.output.find(row), std::string::npos) << row << r.output;
  // Where the windows of a title gap and an untitled section go, and the long name cut.
  std::string odd = write_panel_file(
      "odd.cfg",
      "[Window Titles]\nWindow00=Haupt\xC3\xA4\nWindow02=Far\n[Window00]\nsize_mm=10,10\n"
      "[Window02]\nsize_mm=10,10\n[Window07]\nsize_mm=10,10\n[Window" +
          std::string(100000, '9') + "]\n");
  r = gaugebench("windows \"" + odd + "\"");
  EXPECT_NE(r.output.find("Haupt\xC3\xA4  -      visible"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Far     -      not built"), std::string::npos) << r.output;
  EXPECT_LT(r.output.size(), 3000u);
}

// The contact sheet and the placeholder of a missing gauge show titles and names beyond ASCII
// as written, whether the file is UTF-8 or the Windows Western code page.
TEST(PanelCommand, TheContactSheetShowsTitlesAndNamesBeyondAscii) {
  const auto sheet = [](const std::string& name, const std::string& title,
                        const std::string& gauge) {
    std::string cfg = write_panel_file(name + ".cfg", "[Window Titles]\nWindow00=" + title +
                                                          "\n[Window00]\nsize_mm=120,40\n"
                                                          "gauge00=Missing!" +
                                                          gauge + ", 0, 0, 120, 40\n");
    std::string png = cfg.substr(0, cfg.size() - 4) + ".png";
    DeleteFileA(png.c_str());
    Outcome r = gaugebench("panel \"" + cfg + "\" --window all -o \"" + png + "\"");
    EXPECT_EQ(r.status, 1u) << r.output;  // the module is missing
    return read_file(png);
  };
  const std::string written = sheet("utf8",
                                    "P\xC3\xA9"
                                    "dale \xD0\x96\xD1\x83\xD0\xBA",
                                    "\xCE\xA9mega");
  ASSERT_EQ(written.substr(1, 3), "PNG");
  EXPECT_NE(written, sheet("question", "P?dale ???", "?mega"));
  EXPECT_NE(written, sheet("greek",
                           "P\xC3\xA9"
                           "dale \xD0\x96\xD1\x83\xD0\xBA",
                           "\xCE\xA3mega"));
  EXPECT_EQ(sheet("western-utf8",
                  "P\xC3\xA9"
                  "dale",
                  "Pr\xC3\xBC"
                  "f"),
            sheet("western-1252",
                  "P\xE9"
                  "dale",
                  "Pr\xFC"
                  "f"));
}

// The generated large panel of tests/panels, as the benchmark runs it: every window drawn, every
// module of the product several times, the missing ones drawn as placeholders and reported.
TEST(PanelCommand, TheLargePanelDrawsEveryWindowAndReportsItsMissingModules) {
  std::string png = test::build_dir() + "\\tests\\large-sheet.png";
  Outcome r = gaugebench("panel \"" TEST_PANELS_DIR "/large.cfg\" --window all --gauges \"" +
                         test::build_dir() + "\\gauges\" -o \"" + png + "\"");
  EXPECT_EQ(r.status, 1u) << r.output;
  r.output.insert(0, "\n");
  size_t windows = 0, lines = 0, placeholders = 0, missing = 0;
  for (size_t at = 0; (at = r.output.find('\n', at)) != std::string::npos; ++at) {
    std::string_view line = std::string_view(r.output).substr(at + 1);
    line = line.substr(0, line.find('\n'));
    windows += line.starts_with("Window") && line.ends_with(")");
    lines += line.starts_with("gauge") && !line.starts_with("gaugebench");
    placeholders += line.find("drawn as a placeholder") != std::string_view::npos;
    missing += line.find(": no module ") != std::string_view::npos;
  }
  EXPECT_EQ(windows, 8u);
  EXPECT_EQ(lines, 200u);
  EXPECT_EQ(placeholders, 11u);
  EXPECT_EQ(missing, 11u);
  for (const char* module :
       {"ZB_Quen_Throt!ZB_Quen_Throt", "r52_egt!r52_egt", "ZB_Quen_RMI!ZB_Quen_RMI"})
    EXPECT_NE(r.output.find(std::string(module) + "  at "), std::string::npos) << module;
  EXPECT_EQ(read_file(png).substr(1, 3), "PNG");
}

}  // namespace
