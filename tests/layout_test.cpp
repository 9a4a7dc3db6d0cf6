// The live window as a panel editor, its mouse-area overlay and its recorder, driven in this
// process on a copy of the product's panel file. Like the window's other tests these need a
// display and skip without one.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/core/area_overlay.h"
#include "host/core/events.h"
#include "host/win32/view/layout_mode.h"
#include "host/win32/view/session.h"
#include "host/win32/view/window.h"
#include "host/core/text.h"
#include "tests/display.h"
#include "tests/files.h"
#include "tests/support.h"

namespace {

using test::read;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The product's panel file in a folder of the test's own, with its background and the modules
// it names.
struct PanelCopy {
  std::string dir, path, original;

  explicit PanelCopy(const std::string& name) {
    path = test::product_panel_copy("layout-" + name);
    dir = path.substr(0, path.find_last_of('\\'));
    original = read(path);
  }
  view::Setup setup() const {
    view::Setup s;
    s.window = core::parse_panel_config(original, path).windows[0];
    s.config_name = path;
    s.panel_dir = dir;
    s.gauges_dir = dir + "\\gauges";
    return s;
  }
};

struct Live {
  std::unique_ptr<view::Session> session;
  std::unique_ptr<view::Window> window;

  explicit Live(const PanelCopy& copy) {
    test::make_sound_present(false);
    session = std::make_unique<view::Session>(copy.setup());
    window = std::make_unique<view::Window>(*session);
    window->zoom(0);
    window->pump();
    for (const auto& p : session->problems()) ADD_FAILURE() << p;  // every gauge runs
  }
  host::PanelItem& item(const std::string& key) {
    for (auto& i : session->panel().items())
      if (i.line.key == key) return i;
    throw std::runtime_error("no " + key);
  }
  // The left button at a panel pixel, as the system posts it, and handled.
  void mouse(UINT message, int x, int y) {
    POINT p = window->canvas_point(x, y);
    PostMessageA(window->canvas(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                 MAKELPARAM(p.x, p.y));
    window->pump();
  }
  void drag(int x0, int y0, int x1, int y1) {
    mouse(WM_LBUTTONDOWN, x0, y0);
    mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2);
    mouse(WM_MOUSEMOVE, x1, y1);
    mouse(WM_LBUTTONUP, x1, y1);
  }
  void key(UINT k) {
    PostMessageA(window->canvas(), WM_KEYDOWN, k, 1);
    PostMessageA(window->canvas(), WM_KEYUP, k, 0xc0000001);
    window->pump();
  }
};

struct Place {
  int x, y, width, height;
  bool operator==(const Place&) const = default;
};
Place place_of(const host::PanelItem& i) {
  return {i.rect.x, i.rect.y, i.rect.width, i.rect.height};
}
std::ostream& operator<<(std::ostream& o, const Place& p) {
  return o << p.x << ", " << p.y << ", " << p.width << " x " << p.height;
}

TEST(Layout, AMoveAResizeAndANudgeChangeTheirCoordinatesAndTheSaveOnlyTheirLines) {
  NEED_DISPLAY();
  PanelCopy copy("edit");
  Live live(copy);
  live.window->toggle_layout();
  ASSERT_NE(live.window->layout(), nullptr);
  std::map<std::string, Place> before;
  for (const auto& i : live.session->panel().items()) before[i.line.key] = place_of(i);
  ASSERT_EQ(before["gauge05"], (Place{762, 180, 256, 274}));  // the flaps indicator
  ASSERT_EQ(before["gauge07"], (Place{273, 285, 258, 371}));  // the throttle

  // The flaps indicator dragged 40 left and 15 down: its left edge lines up with the RMI's above
  // it (3 pixels away), its top with the autopilot's (1 pixel away).
  live.drag(890, 300, 850, 315);
  EXPECT_EQ(place_of(live.item("gauge05")), (Place{719, 196, 256, 274}));
  // The throttle selected, then its bottom-right corner dragged 20 left: its own proportions
  // (303 x 436) give the height.
  live.mouse(WM_LBUTTONDOWN, 400, 520);
  live.mouse(WM_LBUTTONUP, 400, 520);
  live.drag(530, 655, 510, 655);
  EXPECT_EQ(place_of(live.item("gauge07")), (Place{273, 285, 238, 342}));
  // Nudged up twice.
  live.key(VK_UP);
  live.key(VK_UP);
  EXPECT_EQ(place_of(live.item("gauge07")), (Place{273, 283, 238, 342}));
  for (const auto& i : live.session->panel().items())
    if (i.line.key != "gauge05" && i.line.key != "gauge07") {
      EXPECT_EQ(place_of(i), before[i.line.key]) << i.line.key;
    }
  // The gauges run where they are now: the throttle's picture fills its new place.
  EXPECT_TRUE(live.item("gauge07").instance && !live.item("gauge07").instance->faulted());

  EXPECT_TRUE(live.window->unsaved());
  live.window->save();
  EXPECT_FALSE(live.window->unsaved());
  std::vector<std::string> was = lines_of(copy.original), now = lines_of(read(copy.path));
  ASSERT_EQ(now.size(), was.size());
  std::vector<std::string> changed;
  for (size_t i = 0; i < was.size(); ++i)
    if (was[i] != now[i]) changed.push_back(now[i]);
  EXPECT_EQ(changed, (std::vector<std::string>{
                         "gauge05=ZB_Quen_FlapsInd!ZB_Quen_FlapsInd, 719, 196, 256, 274",
                         "gauge07=ZB_Quen_Throt!ZB_Quen_Throt, 273, 283, 238, 342"}));
  EXPECT_EQ(read(copy.path + ".bak"), copy.original);

  // Every edit undone: the gauges back in place, and saved, the file as it was to the byte.
  for (int i = 0; i < 4; ++i) live.window->undo();
  for (const auto& i : live.session->panel().items())
    EXPECT_EQ(place_of(i), before[i.line.key]) << i.line.key;
  live.window->save();
  EXPECT_EQ(read(copy.path), copy.original);
  live.window->redo();
  EXPECT_EQ(place_of(live.item("gauge05")), (Place{719, 196, 256, 274}));
}

TEST(Layout, DeleteRemovesTheLineAndAFileThatCannotBeReplacedLosesNothing) {
  NEED_DISPLAY();
  PanelCopy copy("locked");
  Live live(copy);
  live.window->toggle_layout();
  size_t n = live.session->panel().items().size();
  live.mouse(WM_LBUTTONDOWN, 917, 280);  // the flaps indicator
  live.mouse(WM_LBUTTONUP, 917, 280);
  live.key(VK_DELETE);
  ASSERT_EQ(live.session->panel().items().size(), n - 1);
  // The lines after it are numbered down, so that the simulator still reads them all; the
  // status line says so.
  EXPECT_EQ(live.session->panel().items()[5].line.key, "gauge05");
  EXPECT_EQ(live.session->panel().items().back().line.key, "gauge09");
  {
    HWND status = FindWindowExA(live.window->handle(), nullptr, STATUSCLASSNAMEA, nullptr);
    char text[512] = "";
    SendMessageA(status, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_NE(std::string(text).find("removed gauge05; gauge06 to gauge10 renumbered gauge05 to "
                                     "gauge09"),
              std::string::npos)
        << text;
  }

  // Another program holds the file open without sharing it: the save fails and says so.
  HANDLE held = CreateFileA(copy.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  live.window->save();
  CloseHandle(held);
  HWND status = FindWindowExA(live.window->handle(), nullptr, STATUSCLASSNAMEA, nullptr);
  char text[512] = "";
  SendMessageA(status, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_NE(std::string(text).find("not saved"), std::string::npos) << text;
  EXPECT_EQ(read(copy.path), copy.original);
  EXPECT_FALSE(std::ifstream(copy.path + ".new").good());  // no half-written file left behind
  EXPECT_TRUE(live.window->unsaved());

  live.window->save();  // the file free again
  std::string saved = read(copy.path);
  EXPECT_EQ(saved.find("ZB_Quen_FlapsInd"), std::string::npos);
  EXPECT_EQ(lines_of(saved).size(), lines_of(copy.original).size() - 1);
  EXPECT_EQ(core::parse_panel_config(saved, "p").windows[0].gauge_stop, -1);

  // A gauge of a module the panel did not have, added: it runs, and is written as a new line
  // after the window's last, with the next free key.
  live.window->add_gauge(test::test_gauge_path("kinds"));
  ASSERT_EQ(live.session->panel().items().size(), n);
  const host::PanelItem& added = live.session->panel().items().back();
  ASSERT_NE(added.instance, nullptr) << added.problem;
  EXPECT_EQ(added.line.key, "gauge10");
  live.window->save();
  std::vector<std::string> lines = lines_of(read(copy.path));
  EXPECT_EQ(lines.back().rfind("gauge10=kinds, ", 0), 0u) << lines.back();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), lines_of(saved));
}

// The key events of a workbench from `from` on, each with its time from `start`.
std::vector<std::string> transcript(const host::Workbench& bench, size_t from, double start) {
  std::vector<std::string> out;
  for (size_t i = from; i < bench.events.size(); ++i) {
    core::KeyEvent e = bench.events[i];
    e.time -= start;
    out.push_back(core::format_event(e));
  }
  return out;
}

// The text with one line replaced: `from` made `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A file with a gap in its gauge numbers: the lines after it are shown where they stand,
// outlined as not read, and not run, as the simulator runs none of them; Delete changes which
// lines are read by the one removed only.
TEST(Layout, LinesAfterAGapAreShownNotRunAndDeleteOpensNoGap) {
  NEED_DISPLAY();
  PanelCopy copy("gap");
  copy.original = replaced(copy.original, "gauge09=", "gauge12=");  // gauge09 missing
  std::ofstream(copy.path, std::ios::binary | std::ios::trunc) << copy.original;
  Live live(copy);  // and no problems: the lines not read are warned about
  for (const char* key : {"gauge10", "gauge12"}) {
    host::PanelItem& late = live.item(key);
    EXPECT_EQ(late.instance, nullptr) << key;
    EXPECT_EQ(late.unread, "not read: gauge numbers stop at gauge09") << key;
    EXPECT_EQ(live.session->problem(late), late.unread) << key;
  }
  live.window->step();
  const host::PanelItem& last = live.item("gauge12");  // drawn last, on top
  EXPECT_EQ(live.session->panel().picture().at(last.rect.x, last.rect.y),
            host::placeholder(last).at(0, 0));

  // The modules of the lines the simulator reads, in file order.
  auto read_modules = [](const std::string& text) {
    const core::PanelWindow w = core::parse_panel_config(text, "p").windows[0];
    std::vector<std::string> out;
    for (const auto& g : w.gauges)
      if (core::not_read(w.gauge_stop, g).empty()) out.push_back(g.module);
    return out;
  };
  std::vector<std::string> expected = read_modules(copy.original);
  std::erase(expected, "ZB_Quen_VSI");
  live.window->toggle_layout();
  ASSERT_TRUE(live.window->layout()->select("gauge02"));  // the VSI
  live.key(VK_DELETE);
  EXPECT_EQ(live.item("gauge09").unread, "not read: gauge numbers stop at gauge08");
  EXPECT_EQ(live.item("gauge09").line.module, "ZB_Quen_FuelValves");
  live.window->save();
  EXPECT_EQ(read_modules(read(copy.path)), expected);
  live.window->undo();
  live.window->save();
  EXPECT_EQ(read(copy.path), copy.original);
}

TEST(Layout, AFileChangedByAnotherProgramIsWrittenOverOnlyWhenTheUserSaysSo) {
  NEED_DISPLAY();
  PanelCopy copy("changed");
  Live live(copy);
  std::vector<std::string> asked;
  int answer = IDCANCEL;
  live.window->ask = [&](const std::string& text, UINT) {
    asked.push_back(text);
    return answer;
  };
  live.window->toggle_layout();
  ASSERT_TRUE(live.window->layout()->select("gauge07"));
  live.key(VK_UP);
  const std::string theirs = copy.original + "; a comment of theirs\r\n";
  std::ofstream(copy.path, std::ios::binary | std::ios::trunc) << theirs;

  // Keep editing: nothing written, the edits kept.
  live.window->save();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("changed by another program"), std::string::npos) << asked[0];
  EXPECT_EQ(read(copy.path), theirs);
  EXPECT_TRUE(live.window->unsaved());
  // Written over: their text is the backup.
  answer = IDYES;
  live.window->save();
  EXPECT_FALSE(live.window->unsaved());
  EXPECT_NE(read(copy.path).find("ZB_Quen_Throt!ZB_Quen_Throt, 273, 284, 258, 371"),
            std::string::npos);
  EXPECT_EQ(read(copy.path + ".bak"), theirs);

  // Read again: the file as the other program left it, the edits dropped.
  live.key(VK_UP);
  const std::string moved = replaced(read(copy.path), "273, 284, 258, 371", "300, 250, 258, 371");
  std::ofstream(copy.path, std::ios::binary | std::ios::trunc) << moved;
  answer = IDNO;
  live.window->save();
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(read(copy.path), moved);
  EXPECT_FALSE(live.window->unsaved());
  EXPECT_EQ(place_of(live.item("gauge07")), (Place{300, 250, 258, 371}));
  for (const auto& p : live.session->problems()) ADD_FAILURE() << p;  // every gauge runs again
  // And edited from there on.
  ASSERT_TRUE(live.window->layout()->select("gauge07"));
  live.key(VK_LEFT);
  live.window->save();
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_NE(read(copy.path).find("ZB_Quen_Throt!ZB_Quen_Throt, 299, 250, 258, 371"),
            std::string::npos);
}

// A window that ends without saving (a gauge that ends the process) leaves its edits in
// FILE.recovery, and the next window on the file offers them back.
TEST(Layout, EditsNotSavedComeBackInTheNextWindow) {
  NEED_DISPLAY();
  PanelCopy copy("recovery");
  const std::string recovery = copy.path + ".recovery";
  std::string left;
  {
    Live live(copy);
    live.window->toggle_layout();
    ASSERT_TRUE(live.window->layout()->select("gauge07"));
    live.key(VK_UP);
    live.key(VK_DELETE);
    left = read(recovery);
    // The lines after it numbered down with it.
    std::string expected =
        replaced(copy.original, "gauge07=ZB_Quen_Throt!ZB_Quen_Throt, 273, 285, 258, 371\n", "");
    for (auto [from, to] :
         {std::pair{"gauge08=", "gauge07="}, {"gauge09=", "gauge08="}, {"gauge10=", "gauge09="}})
      expected = replaced(expected, from, to);
    EXPECT_EQ(left, expected);
    live.window->undo();
    EXPECT_NE(read(recovery).find("Throt, 273, 284, 258, 371"), std::string::npos);
    live.window->undo();
    EXPECT_FALSE(test::exists(recovery));  // nothing left unsaved
    live.window->redo();
  }
  EXPECT_FALSE(test::exists(recovery));  // a window that ends well takes it away
  std::ofstream(recovery, std::ios::binary | std::ios::trunc)
      << replaced(copy.original, "273, 285, 258, 371", "273, 284, 258, 371");

  {  // Thrown away.
    Live live(copy);
    live.window->ask = [](const std::string&, UINT) { return IDNO; };
    live.window->offer_recovery();
    EXPECT_FALSE(test::exists(recovery));
    EXPECT_FALSE(live.window->unsaved());
  }
  std::ofstream(recovery, std::ios::binary | std::ios::trunc)
      << replaced(copy.original, "273, 285, 258, 371", "273, 284, 258, 371");
  Live live(copy);
  std::string asked;
  live.window->ask = [&](const std::string& text, UINT) {
    asked = text;
    return IDYES;
  };
  live.window->offer_recovery();
  EXPECT_NE(asked.find("panel.cfg.recovery"), std::string::npos) << asked;
  ASSERT_NE(live.window->layout(), nullptr);
  EXPECT_TRUE(live.window->unsaved());
  EXPECT_EQ(place_of(live.item("gauge07")), (Place{273, 284, 258, 371}));
  EXPECT_EQ(read(copy.path), copy.original);
  live.window->save();
  EXPECT_EQ(read(copy.path), replaced(copy.original, "273, 285, 258, 371", "273, 284, 258, 371"));
  EXPECT_FALSE(test::exists(recovery));
  // Taken back by undo, as an edit.
  live.window->undo();
  EXPECT_EQ(place_of(live.item("gauge07")), (Place{273, 285, 258, 371}));
}

// The top-level window of class `name` that process `id` made, if any.
HWND window_of(DWORD id, const std::string& name) {
  struct Wanted {
    DWORD id;
    const std::string& name;
    HWND found;
  } wanted{id, name, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) CALLBACK -> BOOL {
        auto* want = reinterpret_cast<Wanted*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        char name[64] = "";
        GetClassNameA(w, name, sizeof name);
        if (owner != want->id || want->name != name) return TRUE;
        want->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&wanted));
  return wanted.found;
}

// The live window's program ended abruptly after an edit, as a gauge that ends the process
// ends it: the edit is in FILE.recovery, and the next window on the file offers it back.
TEST(Layout, AWindowEndedAbruptlyLeavesItsEditsForTheNext) {
  NEED_DISPLAY();
  PanelCopy copy("ended");
  const std::string recovery = copy.path + ".recovery";
  std::string command = "\"" + test::build_dir() + "\\gaugebench-view.exe\" view \"" + copy.path +
                        "\" --layout gauge07";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  // Its canvas, once its window is up.
  HWND canvas = nullptr;
  for (int waited = 0; !canvas && waited < 60000; waited += 50) {
    Sleep(50);
    if (HWND window = window_of(process.dwProcessId, "GaugebenchView"))
      canvas = FindWindowExA(window, nullptr, "GaugebenchCanvas", nullptr);
  }
  ASSERT_NE(canvas, nullptr);
  PostMessageA(canvas, WM_KEYDOWN, VK_UP, 1);
  PostMessageA(canvas, WM_KEYUP, VK_UP, 0xc0000001);
  for (int waited = 0; !test::exists(recovery) && waited < 30000; waited += 50) Sleep(50);
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  const std::string edited = replaced(copy.original, "273, 285, 258, 371", "273, 284, 258, 371");
  EXPECT_EQ(read(recovery), edited);
  EXPECT_EQ(read(copy.path), copy.original);

  Live live(copy);
  live.window->ask = [](const std::string&, UINT) { return IDYES; };
  live.window->offer_recovery();
  EXPECT_TRUE(live.window->unsaved());
  EXPECT_EQ(place_of(live.item("gauge07")), (Place{273, 284, 258, 371}));
}

TEST(Recording, ASessionPlayedBackSendsTheSameKeyEventsAtTheSameTimes) {
  NEED_DISPLAY();
  PanelCopy copy("record");
  std::string scenario = copy.dir + "\\session.scenario";
  std::vector<std::string> live_events;
  {
    Live live(copy);
    host::Workbench& bench = live.session->bench();
    live.window->start_recording(scenario);
    size_t from = bench.events.size();
    live.window->step();  // the recording's first frame
    double start = bench.time;
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) live.window->step();
    };
    // A gauge's own pixel (x, y) on the panel.
    auto on_panel = [&](size_t item, int x, int y) {
      const host::PanelItem& i = live.session->panel().items()[item];
      return POINT{i.rect.x + x * i.rect.width / i.natural_width,
                   i.rect.y + y * i.rect.height / i.natural_height};
    };
    // Throttle lever 1 dragged down and up again, in moves of the pointer between frames.
    ASSERT_EQ(live.session->panel().items()[7].line.module, "ZB_Quen_Throt");
    const POINT lever = on_panel(7, 80, 197), lower = on_panel(7, 80, 169),
                lowest = on_panel(7, 80, 147), up = on_panel(7, 80, 115), top = on_panel(7, 80, 61);
    live.mouse(WM_LBUTTONDOWN, lever.x, lever.y);
    frames(1);
    live.mouse(WM_MOUSEMOVE, lower.x, lower.y);
    live.mouse(WM_MOUSEMOVE, lowest.x, lowest.y);
    frames(2);
    live.mouse(WM_MOUSEMOVE, up.x, up.y);
    live.mouse(WM_LBUTTONUP, up.x, up.y);
    frames(2);
    // The autopilot's heading button clicked.
    ASSERT_EQ(live.session->panel().items()[6].line.module, "ZB_Quen_APv2");
    const POINT heading = on_panel(6, 54, 53);
    live.mouse(WM_LBUTTONDOWN, heading.x, heading.y);
    live.mouse(WM_LBUTTONUP, heading.x, heading.y);
    frames(2);
    // An RMI knob held for a third of a second: it repeats.
    host::PanelItem& rmi = live.session->panel().items()[3];
    ASSERT_EQ(rmi.line.module, "ZB_Quen_RMI");
    const auto& knob = rmi.instance->mouse.areas()[0];
    int kx = rmi.rect.x + (knob.x + knob.width / 2) * rmi.rect.width / rmi.natural_width;
    int ky = rmi.rect.y + (knob.y + knob.height / 2) * rmi.rect.height / rmi.natural_height;
    live.mouse(WM_LBUTTONDOWN, kx, ky);
    frames(6);
    live.mouse(WM_LBUTTONUP, kx, ky);
    frames(1);
    // Back to the default flight state (R): the drag and the clicks moved variables.
    live.key('R');
    frames(1);
    // A variable set from the window, and the throttle dragged again from where R left it.
    live.session->set_variable(*core::parse_variable("throttle3_position"), 9000);
    frames(1);
    live.mouse(WM_LBUTTONDOWN, lever.x, lever.y);
    live.mouse(WM_MOUSEMOVE, top.x, top.y);
    frames(2);
    live.mouse(WM_LBUTTONUP, top.x, top.y);
    frames(3);
    EXPECT_EQ(live.window->stop_recording(), "");
    live_events = transcript(bench, from, start);
  }
  std::string text = read(scenario);
  for (const char* step : {" drag ZB_Quen_Throt ", " click ZB_Quen_APv2 ", " hold ZB_Quen_RMI ",
                           " set throttle3_position 9000"})
    EXPECT_NE(text.find(step), std::string::npos) << step << " in\n" << text;
  ASSERT_GT(live_events.size(), 6u);

  // Played back on a panel of its own, as `play` plays it.
  double now = 0;
  view::Setup setup = copy.setup();
  setup.clock = [&] { return now; };
  view::Session played(setup);
  size_t from = played.bench().events.size();
  double start = played.bench().time;
  played.play(scenario);
  for (int i = 0; i < 1000 && played.playing(); ++i) {
    played.frame();
    now += host::Workbench::kFrameInterval;
  }
  EXPECT_EQ(transcript(played.bench(), from, start), live_events) << text;

  // And by the command line's play.
  test::Outcome out = test::gaugebench("play \"" + scenario + "\"");
  EXPECT_EQ(out.status, 0u) << out.output;
  EXPECT_EQ(lines_of(out.output), live_events);
}

TEST(AreaOverlay, EveryAreaOfTheThrottleAndTheAutopilotIsOutlinedWhereItsRecordPutsIt) {
  NEED_DISPLAY();
  PanelCopy copy("areas");
  Live live(copy);
  live.window->toggle_areas();
  live.window->step();
  RedrawWindow(live.window->canvas(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  core::Image canvas = view::capture(live.window->canvas());
  POINT o = live.window->canvas_point(0, 0);
  for (const char* key : {"gauge06", "gauge07"}) {
    const host::PanelItem& item = live.item(key);
    ASSERT_NE(item.instance, nullptr) << key;
    ASSERT_FALSE(item.instance->areas.empty()) << key;
    double sx = double(item.rect.width) / item.natural_width,
           sy = double(item.rect.height) / item.natural_height;
    for (size_t a = 0; a < item.instance->areas.size(); ++a) {
      const auto& box = item.instance->areas[a]->box;
      core::Pixel colour = core::area_colour(item.instance->areas[a]->flags) & 0xffffff;
      int x0 = item.rect.x + int(std::lround(box.x * sx)),
          x1 = item.rect.x + int(std::lround((box.x + box.width) * sx));
      int y0 = item.rect.y + int(std::lround(box.y * sy)),
          y1 = item.rect.y + int(std::lround((box.y + box.height) * sy));
      // Its left and right edges, where no label lies over them, are the colour of its kind.
      int on = 0, all = 0;
      for (int y = y0 + 2; y < y1 - 2; ++y)
        for (int x : {x0, x1 - 1}) {
          ++all;
          on += (canvas.at(o.x + x, o.y + y) & 0xffffff) == colour;
        }
      EXPECT_GT(on, all / 2) << key << " area " << a + 1 << " at " << x0 << ", " << y0;
    }
  }
}

// The width and height of a PNG file, from its header.
std::pair<int, int> png_size(const std::string& path) {
  std::string head = read(path).substr(0, 24);
  if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto word = [&](int at) {
    auto b = [&](int i) { return int(static_cast<unsigned char>(head[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
  };
  return {word(16), word(20)};
}

TEST(AreaOverlay, RenderAndPanelDrawItWithoutAWindow) {
  PanelCopy copy("areas-command");
  std::string gauge = copy.dir + "\\autopilot.png", panel = copy.dir + "\\panel.png";
  test::Outcome out = test::gaugebench("render \"" + test::gauge_path("ZB_Quen_APv2") +
                                       "\" --areas --scale 2 -o \"" + gauge + "\"");
  EXPECT_EQ(out.status, 0u) << out.output;
  // The gauge at twice its size, and its labels in a column beside it.
  auto [w, h] = png_size(gauge);
  EXPECT_EQ(h, 400);
  EXPECT_GT(w, 400 + 200);
  out = test::gaugebench("panel \"" + copy.path + "\" --areas --width 512 -o \"" + panel + "\"");
  EXPECT_EQ(out.status, 0u) << out.output;
  EXPECT_EQ(png_size(panel).first, 512);
}

}  // namespace
