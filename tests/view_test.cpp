// The live window of gaugebench view, driven in this process: what it shows, the mouse reaching
// the gauges, the side panel's edits, and hot reload of a rebuilt module. The window tests need
// a display (under Wine an X display; the test's command starts a virtual one) and skip without.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>

#include "host/core/events.h"
#include "host/core/png.h"
#include "host/win32/view/layout_mode.h"
#include "host/win32/view/overlay.h"
#include "host/win32/view/recorder.h"
#include "host/win32/view/session.h"
#include "host/win32/view/side_panel.h"
#include "host/win32/view/window.h"
#include "tests/display.h"
#include "tests/support.h"

namespace {

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string folder(const std::string& name) {
  std::string dir = test::build_dir() + "\\tests\\view-" + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// Every change of a file is seen, however coarse the file system's clock.
void touch(const std::string& path, int minutes_ago) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME t;
  SystemTimeToFileTime(&now, &t);
  ULARGE_INTEGER v{{t.dwLowDateTime, t.dwHighDateTime}};
  v.QuadPart -= ULONGLONG(minutes_ago) * 60 * 10000000;
  t = {v.LowPart, v.HighPart};
  HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  SetFileTime(f, nullptr, nullptr, &t);
  CloseHandle(f);
}

// The throttle at its own size, the test gauge of every element kind, a module that cannot run
// (it has no bitmaps), and the autopilot.
constexpr core::PanelRect kThrottle{0, 0, 303, 436}, kKinds{320, 0, 100, 100},
    kAutopilot{320, 200, 200, 200};

view::Setup panel_setup() {
  std::string dir = folder("panel"), gauges = dir + "\\gauges";
  CreateDirectoryA(gauges.c_str(), nullptr);
  std::string text =
      "[Window00]\n"
      "gauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0\n"
      "gauge01=kinds!kinds, 320, 0\n"
      "gauge02=faulty!faulty, 320, 120, 60, 60\n"
      "gauge03=ZB_Quen_APv2!ZB_Quen_APv2, 320, 200\n";
  for (const char* m : {"ZB_Quen_Throt", "ZB_Quen_APv2"})
    CopyFileA(test::gauge_path(m).c_str(), (gauges + "\\" + m + ".gau").c_str(), FALSE);
  for (const char* m : {"kinds", "faulty"})
    CopyFileA(test::test_gauge_path(m).c_str(), (gauges + "\\" + m + ".gau").c_str(), FALSE);
  core::PanelConfig config = core::parse_panel_config(text, "panel.cfg");
  view::Setup setup;
  setup.window = config.windows[0];
  setup.config_name = "panel.cfg";
  setup.panel_dir = dir;
  setup.gauges_dir = gauges;
  return setup;
}

struct Live {
  std::unique_ptr<view::Session> session;
  std::unique_ptr<view::Window> window;

  Live() {
    test::make_sound_present(false);
    session = std::make_unique<view::Session>(panel_setup());
    window = std::make_unique<view::Window>(*session);
    window->zoom(0);
  }
  host::Workbench& bench() { return session->bench(); }

  // A frame, painted, and the panel cut out of the canvas as it is on the screen.
  core::Image shot() {
    window->pump();
    window->step();
    RedrawWindow(window->canvas(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    core::Image canvas = view::capture(window->canvas());
    POINT o = window->canvas_point(0, 0);
    core::Image panel(session->panel().width(), session->panel().height());
    for (int y = 0; y < panel.height; ++y)
      for (int x = 0; x < panel.width; ++x)
        if (o.x + x < canvas.width && o.y + y < canvas.height)
          panel.at(x, y) = canvas.at(o.x + x, o.y + y);
    return panel;
  }
  // The left button at a panel pixel, as the system posts it.
  void mouse(UINT message, int x, int y) {
    POINT p = window->canvas_point(x, y);
    PostMessageA(window->canvas(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                 MAKELPARAM(p.x, p.y));
  }
  std::vector<core::KeyEvent> events_of(const std::string& module) {
    std::vector<core::KeyEvent> out;
    for (const auto& e : bench().events)
      if (e.module == module) out.push_back(e);
    return out;
  }
};

BOOL CALLBACK find_tooltip(HWND h, LPARAM found) {
  char name[64] = "";
  GetClassNameA(h, name, sizeof name);
  if (lstrcmpiA(name, TOOLTIPS_CLASSA) == 0) *reinterpret_cast<HWND*>(found) = h;
  return TRUE;
}

int differences(const core::Image& a, const core::Image& b, core::PanelRect r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      n += (a.at(x, y) & 0xffffff) != (b.at(x, y) & 0xffffff);
  return n;
}

double brightness(const core::Image& image, core::PanelRect r) {
  double sum = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) {
      core::Pixel p = image.at(x, y);
      sum += core::red(p) + core::green(p) + core::blue(p);
    }
  return sum / (3.0 * r.width * r.height);
}

TEST(View, ShowsThePanelAsTheWorkbenchDrawsItAndMarksTheGaugeThatCannotRun) {
  NEED_DISPLAY();
  Live live;
  core::Image shown = live.shot();
  core::Image drawn = live.session->panel().render(core::Lighting::Day);
  EXPECT_EQ(differences(shown, drawn, kThrottle), 0);
  EXPECT_EQ(differences(shown, drawn, kKinds), 0);
  EXPECT_EQ(differences(shown, drawn, kAutopilot), 0);

  // The module without bitmaps: its place hatched in red, its error on the status line with the
  // user's path, not the working copy's.
  int red = 0;
  for (int y = 120; y < 180; ++y)
    for (int x = 320; x < 380; ++x)
      red += (shown.at(x, y) & 0xffffff) == core::pack(235, 40, 40, 0);
  EXPECT_GT(red, 200);
  HWND status = FindWindowExA(live.window->handle(), nullptr, STATUSCLASSNAMEA, nullptr);
  char text[512] = "";
  SendMessageA(status, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  std::string notice = text;
  EXPECT_NE(notice.find("gauge02: "), std::string::npos) << notice;
  EXPECT_NE(
      notice.find(
          "view-panel\\gauges\\faulty.gau: element 1 (StaticImage): bitmap 0x100: no such bitmap"),
      std::string::npos)
      << notice;

  // The side panel lists what the gauges read, by catalogue name or by token.
  HWND list = GetDlgItem(live.window->handle(), view::kVariableList);
  for (const char* name :
       {"throttle1_position", "throttle4_position", "token 1001", "token 1007"}) {
    LVFINDINFOA find{LVFI_STRING, name};
    EXPECT_GE(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)), 0)
        << name;
  }
}

TEST(View, ThePointerGetsTheCursorAndTheTooltipOfTheAreaUnderIt) {
  NEED_DISPLAY();
  Live live;
  live.shot();
  HWND canvas = live.window->canvas();
  HWND status = FindWindowExA(live.window->handle(), nullptr, STATUSCLASSNAMEA, nullptr);
  HCURSOR hand = LoadCursor(nullptr, IDC_HAND), up = LoadCursor(nullptr, IDC_UPARROW),
          arrow = LoadCursor(nullptr, IDC_ARROW);
  // The test gauge's areas: a hand at (10, 10, 20, 20), an up arrow at (20, 20, 20, 20) under it,
  // a down arrow at (50, 0, 30, 30).
  struct Case {
    int x, y;
    HCURSOR cursor;  // null: the down arrow, which Windows does not have
    const char* where;
  } cases[] = {{15, 15, hand, "kinds (15, 15): Every kind"},
               {25, 25, hand, "kinds (25, 25): Every kind"},  // the first area in list order
               {35, 35, up, "kinds (35, 35): Every kind"},
               {60, 10, nullptr, "kinds (60, 10): Every kind"},
               {5, 95, arrow, "kinds (5, 95): Every kind"}};
  for (const auto& c : cases) {
    POINT p = live.window->canvas_point(kKinds.x + c.x, kKinds.y + c.y);
    SendMessageA(canvas, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageA(canvas, WM_SETCURSOR, WPARAM(canvas), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    HCURSOR now = GetCursor();
    if (c.cursor)
      EXPECT_EQ(now, c.cursor) << c.where;
    else
      EXPECT_TRUE(now && now != hand && now != up && now != arrow) << c.where;
    char text[256] = "";
    SendMessageA(status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, c.where);
  }
  // The tooltip control over the canvas has the gauge's text.
  HWND tip = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), find_tooltip, reinterpret_cast<LPARAM>(&tip));
  ASSERT_NE(tip, nullptr);
  char text[256] = "";
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = live.window->handle();
  tool.uId = reinterpret_cast<UINT_PTR>(canvas);
  tool.lpszText = text;
  SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "Every kind");
}

TEST(View, DraggingAThrottleLeverSendsTheDragEventsAndMovesTheLever) {
  NEED_DISPLAY();
  Live live;
  core::Image before = live.shot();
  // Moves that the system makes of its own find the pointer where the drag ends.
  POINT end = live.window->canvas_point(80, 117);
  ClientToScreen(live.window->canvas(), &end);
  SetCursorPos(end.x, end.y);
  // Lever 1's drag area starts at gauge row 97: 100 rows down is idle, 20 rows down 8000.
  live.mouse(WM_LBUTTONDOWN, 80, 197);
  live.mouse(WM_MOUSEMOVE, 80, 157);
  live.mouse(WM_MOUSEMOVE, 80, 117);
  live.mouse(WM_LBUTTONUP, 80, 117);
  live.window->pump();
  auto events = live.events_of("ZB_Quen_Throt");
  ASSERT_GE(events.size(), 3u);
  for (const auto& e : events) EXPECT_EQ(e.id, 65820u);
  EXPECT_EQ(events.front().value, 0u);
  EXPECT_TRUE(
      std::any_of(events.begin(), events.end(), [](const auto& e) { return e.value == 4000; }));
  EXPECT_EQ(events.back().value, 8000u);
  EXPECT_EQ(live.bench().variables.get(128), 8000);

  core::Image after = live.shot();
  EXPECT_GT(differences(before, after, {65, 60, 43, 300}), 500);  // lever 1 went down
  EXPECT_EQ(differences(before, after, {110, 60, 43, 300}), 0);   // lever 2 stayed
  EXPECT_EQ(differences(after, live.session->panel().render(core::Lighting::Day), kThrottle), 0);
}

TEST(View, ClickingAnAutopilotButtonLightsIt) {
  NEED_DISPLAY();
  Live live;
  live.bench().variables.set(106, 0);  // heading mode off
  core::Image before = live.shot();
  // HDG: its click area (46, 43, 17, 21) on the autopilot's gauge.
  live.mouse(WM_LBUTTONDOWN, kAutopilot.x + 54, kAutopilot.y + 53);
  live.mouse(WM_LBUTTONUP, kAutopilot.x + 54, kAutopilot.y + 53);
  core::Image after = live.shot();
  EXPECT_EQ(live.events_of("ZB_Quen_APv2").size(), 1u);
  EXPECT_EQ(live.bench().variables.get(106), 1);
  core::PanelRect button{kAutopilot.x + 40, kAutopilot.y + 40, 30, 31};
  EXPECT_GT(brightness(after, button), brightness(before, button) + 5);
  EXPECT_EQ(differences(after, live.session->panel().render(core::Lighting::Day), kAutopilot), 0);
}

TEST(View, AValueTypedInTheSidePanelMovesItsNeedle) {
  NEED_DISPLAY();
  Live live;
  core::Image before = live.shot();  // token 1001 unset: the test gauge's needle points up
  HWND window = live.window->handle();
  HWND list = GetDlgItem(window, view::kVariableList), box = GetDlgItem(window, view::kValueBox);
  LVFINDINFOA find{LVFI_STRING, "token 1001"};
  int row = int(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
  ASSERT_GE(row, 0);
  LVITEMA selected{};
  selected.stateMask = selected.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&selected));
  char text[32] = "";
  GetWindowTextA(box, text, sizeof text);
  EXPECT_STREQ(text, "0");  // the selected variable's value, ready to be changed
  SetWindowTextA(box, "100");
  PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
  core::Image after = live.shot();
  EXPECT_EQ(live.bench().variables.get(1001), 100);
  // The needle turned from up (row 100's point is below the pivot at (50, 50)) to down.
  EXPECT_GT(differences(before, after, {kKinds.x + 44, 12, 12, 30}), 20);
  EXPECT_GT(differences(before, after, {kKinds.x + 44, 58, 12, 30}), 20);
  EXPECT_EQ(differences(after, live.session->panel().render(core::Lighting::Day), kKinds), 0);

  SetWindowTextA(box, "fast");  // not a number: nothing changes
  PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
  live.window->pump();
  EXPECT_EQ(live.bench().variables.get(1001), 100);
}

// A variable a variables file declares has its name, its default and its slider's range in
// the side panel, as the catalogue's own have.
TEST(View, ADeclaredVariableHasItsNameDefaultAndRangeInTheSidePanel) {
  NEED_DISPLAY();
  struct Declared {
    Declared() {
      core::declare(core::parse_vars_file("var 1001 kinds_needle percent 40 -50 150 the needle\n",
                                          "kinds.vars"));
    }
    ~Declared() { core::forget_declarations(); }
  } declared;
  Live live;
  live.shot();
  HWND window = live.window->handle();
  HWND list = GetDlgItem(window, view::kVariableList), box = GetDlgItem(window, view::kValueBox);
  LVFINDINFOA find{LVFI_STRING, "kinds_needle"};
  int row = int(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
  ASSERT_GE(row, 0);
  LVITEMA selected{};
  selected.stateMask = selected.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&selected));
  char text[32] = "";
  GetWindowTextA(box, text, sizeof text);
  EXPECT_STREQ(text, "40");
  HWND slider = GetDlgItem(window, view::kValueSlider);
  ASSERT_TRUE(slider);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), -50);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 150);
}

// Closes the window unless told in time that it need not.
struct CloseGuard {
  HWND window;
  HANDLE done;
};
DWORD WINAPI close_after_a_minute(void* p) {
  auto* g = static_cast<CloseGuard*>(p);
  if (WaitForSingleObject(g->done, 60000) == WAIT_TIMEOUT) PostMessageA(g->window, WM_CLOSE, 0, 0);
  return 0;
}

// The window's own loop: its timer runs the frames asked for, each a frame of the panel rate on
// the workbench's clock, and stops with the last of them.
TEST(View, TheFrameTimerRunsTheFramesAskedForAndStopsAfterThem) {
  NEED_DISPLAY();
  Live live;
  live.shot();
  const long frames = live.window->frames();
  const double time = live.bench().time;
  // A timer that never fires would leave the loop waiting for ever: the window is closed then.
  CloseGuard guard{live.window->handle(), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE watchdog = CreateThread(nullptr, 0, close_after_a_minute, &guard, 0, nullptr);
  live.window->run(3);
  SetEvent(guard.done);
  WaitForSingleObject(watchdog, INFINITE);
  CloseHandle(watchdog);
  CloseHandle(guard.done);
  ASSERT_FALSE(live.window->closed()) << "the frame timer never ran the frames";
  EXPECT_EQ(live.window->frames(), frames + 3);
  EXPECT_NEAR(live.bench().time - time, 3 * host::Workbench::kFrameInterval, 1e-9);
  // No frame after the loop: the timer is gone with it.
  Sleep(300);
  live.window->pump();
  EXPECT_EQ(live.window->frames(), frames + 3);
  // And it runs again.
  live.window->run(2);
  EXPECT_EQ(live.window->frames(), frames + 5);
}

// The side panel as it is on the screen: the frame's client area right of the canvas, above the
// status line.
core::Image side_shot(view::Window& window) {
  window.pump();
  core::Image all = view::capture(window.handle());
  RECT canvas, status;
  GetWindowRect(window.canvas(), &canvas);
  GetWindowRect(FindWindowExA(window.handle(), nullptr, STATUSCLASSNAMEA, nullptr), &status);
  MapWindowPoints(nullptr, window.handle(), reinterpret_cast<POINT*>(&canvas), 2);
  MapWindowPoints(nullptr, window.handle(), reinterpret_cast<POINT*>(&status), 2);
  core::Image side(all.width - canvas.right, status.top);
  for (int y = 0; y < side.height; ++y)
    for (int x = 0; x < side.width; ++x) side.at(x, y) = all.at(canvas.right + x, y);
  return side;
}

bool scroll_bar_shown(HWND window, LONG which) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  return GetScrollBarInfo(window, which, &info) && !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

TEST(View, AfterZoomingAndResizingEveryControlIsLaidOutAndDrawnAsAtAFreshStart) {
  NEED_DISPLAY();
  core::Image fresh, zoomed;
  RECT size;
  {
    Live live;
    live.shot();
    GetWindowRect(live.window->handle(), &size);
    fresh = side_shot(*live.window);
  }
  Live live;
  live.shot();
  HWND frame = live.window->handle(), canvas = live.window->canvas();
  for (int steps : {+1, +1, -1, -2, +3}) {
    live.window->zoom(steps);
    live.window->pump();
    live.window->step();
  }
  live.window->fit();
  live.window->pump();
  live.window->zoom(+3);  // 400%, in a window too small for it: both scroll bars
  SetWindowPos(frame, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  live.window->pump();
  EXPECT_TRUE(scroll_bar_shown(canvas, OBJID_HSCROLL));
  EXPECT_TRUE(scroll_bar_shown(canvas, OBJID_VSCROLL));
  live.window->zoom(0);
  live.window->pump();
  live.window->step();
  SetWindowPos(frame, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
               SWP_NOMOVE | SWP_NOZORDER);
  zoomed = side_shot(*live.window);

  // At actual size, in the window fitted to it, the canvas needs no scroll bar.
  EXPECT_FALSE(scroll_bar_shown(canvas, OBJID_HSCROLL));
  EXPECT_FALSE(scroll_bar_shown(canvas, OBJID_VSCROLL));
  // No two children overlap.
  std::vector<std::pair<HWND, RECT>> children;
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    if (IsWindowVisible(child)) children.push_back({child, r});
  }
  for (size_t i = 0; i < children.size(); ++i)
    for (size_t j = i + 1; j < children.size(); ++j) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &children[i].second, &children[j].second))
          << "controls " << GetDlgCtrlID(children[i].first) << " and "
          << GetDlgCtrlID(children[j].first);
    }
  // Nothing of the earlier layouts left in the side panel.
  ASSERT_EQ(zoomed.width, fresh.width);
  ASSERT_EQ(zoomed.height, fresh.height);
  int changed = differences(zoomed, fresh, {0, 0, fresh.width, fresh.height});
  EXPECT_EQ(changed, 0);
  if (changed) {
    core::write_png(folder("zoom") + "\\fresh.png", fresh);
    core::write_png(folder("zoom") + "\\zoomed.png", zoomed);
  }
}

// Characters typed, as the system posts them to the window with the keyboard focus.
void type(Live& live, const std::string& text) {
  for (char c : text) PostMessageA(GetFocus(), WM_CHAR, WPARAM(c), 1);
  live.window->pump();
}

// A key pressed, as the system posts it to the window with the keyboard focus.
void press_key(Live& live, UINT key) {
  PostMessageA(GetFocus(), WM_KEYDOWN, key, 1);
  PostMessageA(GetFocus(), WM_KEYUP, key, 0xc0000001);
  live.window->pump();
}

TEST(View, AVariablePickedInTheListIsTypedOverAndEnterHandsTheKeysBackToThePanel) {
  NEED_DISPLAY();
  Live live;
  live.bench().variables.set(1001, 2.5);
  live.shot();
  HWND frame = live.window->handle();
  HWND list = GetDlgItem(frame, view::kVariableList), box = GetDlgItem(frame, view::kValueBox);
  LVFINDINFOA find{LVFI_STRING, "token 1001"};
  int row = int(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
  ASSERT_GE(row, 0);
  // A click on the row: the button pressed and released at its place.
  RECT place{LVIR_LABEL};
  SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&place));
  LPARAM at = MAKELPARAM(place.left + 4, (place.top + place.bottom) / 2);
  PostMessageA(list, WM_LBUTTONUP, 0, at);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  live.window->pump();
  ASSERT_EQ(GetFocus(), box);
  DWORD from = 0, to = 0;
  SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 3u);  // all of "2.5"

  type(live, "15");
  char text[32] = "";
  GetWindowTextA(box, text, sizeof text);
  EXPECT_STREQ(text, "15");
  press_key(live, VK_RETURN);
  EXPECT_EQ(live.bench().variables.get(1001), 15);
  EXPECT_EQ(GetFocus(), live.window->canvas());
  // The panel's keys work again.
  press_key(live, 'L');
  EXPECT_EQ(live.window->lighting(), core::Lighting::Night);
  press_key(live, 'C');
  EXPECT_TRUE(live.window->calibration());

  // A value that is not a number keeps the keys in the box, all of it selected to be retyped.
  SetFocus(box);
  SetWindowTextA(box, "fast");
  press_key(live, VK_RETURN);
  EXPECT_EQ(live.bench().variables.get(1001), 15);
  EXPECT_EQ(GetFocus(), box);
  type(live, "7");
  GetWindowTextA(box, text, sizeof text);
  EXPECT_STREQ(text, "7");
  press_key(live, VK_RETURN);
  EXPECT_EQ(live.bench().variables.get(1001), 7);
  EXPECT_EQ(GetFocus(), live.window->canvas());
}

// A menu bar's item by its text: its command id and whether it is ticked.
struct MenuItem {
  UINT id = 0;
  bool checked = false;
};
MenuItem menu_item(HWND frame, const std::string& text) {
  HMENU bar = GetMenu(frame);
  for (int m = 0; m < GetMenuItemCount(bar); ++m) {
    HMENU popup = GetSubMenu(bar, m);
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      char item[128] = "";
      GetMenuStringA(popup, i, item, sizeof item, MF_BYPOSITION);
      if (std::string(item).rfind(text, 0) == 0)
        return {GetMenuItemID(popup, i), (GetMenuState(popup, i, MF_BYPOSITION) & MF_CHECKED) != 0};
    }
  }
  ADD_FAILURE() << "no menu item " << text;
  return {};
}

TEST(View, EachSwitchRunsFromItsKeyAndItsMenuItemAndIsTickedWhileItIsOn) {
  NEED_DISPLAY();
  Live live;
  live.shot();
  HWND frame = live.window->handle();
  struct Case {
    const char* item;
    UINT key;
    bool (*on)(view::Window&);
  };
  const Case cases[] = {
      {"&Night lighting", 'L',
       [](view::Window& w) { return w.lighting() == core::Lighting::Night; }},
      {"&Calibration overlay", 'C', [](view::Window& w) { return w.calibration(); }},
      {"&Mouse areas", 'M', [](view::Window& w) { return w.areas_shown(); }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.on(*live.window)) << c.item;
    press_key(live, c.key);
    EXPECT_TRUE(c.on(*live.window)) << c.item;
    EXPECT_TRUE(menu_item(frame, c.item).checked) << c.item;
  }
  // Chosen from the menu, each turns off again.
  for (const Case& c : cases) {
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(menu_item(frame, c.item).id, 0), 0);
    live.window->pump();
    EXPECT_FALSE(c.on(*live.window)) << c.item;
    EXPECT_FALSE(menu_item(frame, c.item).checked) << c.item;
  }
}

TEST(View, TheZoomKeysZoomInOutAndBackToActualSize) {
  NEED_DISPLAY();
  Live live;
  live.shot();
  SetFocus(live.window->canvas());
  const double actual = live.window->zoom_factor();
  press_key(live, VK_OEM_PLUS);
  const double in = live.window->zoom_factor();
  EXPECT_GT(in, actual);
  press_key(live, VK_ADD);
  EXPECT_GT(live.window->zoom_factor(), in);
  press_key(live, VK_OEM_MINUS);
  EXPECT_EQ(live.window->zoom_factor(), in);
  press_key(live, VK_SUBTRACT);
  press_key(live, VK_SUBTRACT);
  EXPECT_LT(live.window->zoom_factor(), actual);
  press_key(live, '0');
  EXPECT_EQ(live.window->zoom_factor(), actual);
}

std::vector<std::string> log_lines(view::Window& window) {
  HWND log = GetDlgItem(window.handle(), view::kEventLog);
  std::vector<std::string> lines;
  for (int i = 0, n = int(SendMessageA(log, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    std::string line(size_t(SendMessageA(log, LB_GETTEXTLEN, i, 0)), '\0');
    SendMessageA(log, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
    lines.push_back(line);
  }
  return lines;
}

TEST(View, F5LogsOneLineNamingEveryModuleItReloadedOnce) {
  NEED_DISPLAY();
  Live live;
  live.shot();
  const std::string modules = "ZB_Quen_Throt, kinds, faulty, ZB_Quen_APv2";
  struct Case {
    const char* remove;  // a module file gone before the key
    std::string line;
  } cases[] = {
      {nullptr, "-- reloaded 4 modules: " + modules},
      {"kinds", "-- reloaded 3 modules: ZB_Quen_Throt, faulty, ZB_Quen_APv2; " + folder("panel") +
                    "\\gauges\\kinds.gau is not there (the loaded module keeps running)"},
  };
  for (const auto& c : cases) {
    if (c.remove) {
      ASSERT_TRUE(DeleteFileA((folder("panel") + "\\gauges\\" + c.remove + ".gau").c_str()));
    }
    size_t before = log_lines(*live.window).size();
    PostMessageA(live.window->canvas(), WM_KEYDOWN, VK_F5, 1);
    live.shot();
    live.shot();
    std::vector<std::string> lines = log_lines(*live.window);
    std::vector<std::string> added(lines.begin() + long(before), lines.end());
    ASSERT_EQ(added.size(), 1u) << (added.empty() ? "" : added.back());
    EXPECT_EQ(added[0], c.line);
  }
  EXPECT_NE(live.session->panel().items()[1].instance, nullptr);  // the loaded kinds runs on
}

// Every shipped gauge, laid out as the product's panel file lays them out.
view::Setup whole_panel_setup() {
  std::string dir = folder("whole"), gauges = dir + "\\gauges";
  CreateDirectoryA(gauges.c_str(), nullptr);
  // clang-format off
  const std::pair<const char*, const char*> lines[] = {
      {"ZB_Quen_Radiocompass", "14, 14, 200, 197"}, {"ZB_Quen_Att", "226, 8, 196, 210"},
      {"ZB_Quen_VSI", "434, 14, 196, 196"},         {"ZB_Quen_RMI", "642, 14, 200, 197"},
      {"ZB_Quen_GearLts", "858, 14, 150, 150"},     {"ZB_Quen_FlapsInd", "870, 176, 126, 135"},
      {"ZB_Quen_APv2", "30, 250, 200, 200"},        {"ZB_Quen_Throt", "300, 236, 264, 380"},
      {"ZB_Quen_FuelQty", "600, 250, 180, 180"},    {"r52_egt", "800, 330, 180, 180"},
      {"ZB_Quen_FuelValves", "600, 530, 360, 96"}};
  std::string text = "[Window00]\nsize_mm=1024,640\n";
  int n = 0;
  for (const auto& [module, place] : lines) {
    if (!exists(test::gauge_path(module))) continue;
    CopyFileA(test::gauge_path(module).c_str(), (gauges + "\\" + module + ".gau").c_str(), FALSE);
    text += "gauge" + std::to_string(n++) + "=" + module + "!" + module + ", " + place + "\n";
  }
  view::Setup setup;
  setup.window = core::parse_panel_config(text, "panel.cfg").windows[0];
  setup.config_name = "panel.cfg";
  setup.panel_dir = dir;
  setup.gauges_dir = gauges;
  return setup;
}

TEST(ViewOverlay, NoTwoCalibrationLabelsOverlapAnywhereOnThePanelAndEveryDialKeepsSome) {
  test::make_sound_present(false);
  view::Session session(whole_panel_setup());
  session.frame();
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  for (double zoom : {0.5, 1.0, 2.0}) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), int(session.panel().width() * zoom),
                      -int(session.panel().height() * zoom), 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<RECT> labels = view::draw_calibration(dc, session.panel(), zoom, font);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    for (size_t i = 0; i < labels.size(); ++i)
      for (size_t j = i + 1; j < labels.size(); ++j) {
        RECT both;
        EXPECT_FALSE(IntersectRect(&both, &labels[i], &labels[j]))
            << "at zoom " << zoom << ", labels " << i << " and " << j;
      }
    // Every gauge with a needle keeps at least two of its values, on or about its place.
    for (const auto& item : session.panel().items()) {
      if (!item.instance) continue;
      const auto& elements = item.instance->elements;
      bool needle = std::any_of(elements.begin(), elements.end(),
                                [](const auto& e) { return e.element->kind == gauge::ElementKind::Needle; });
      if (!needle) continue;
      RECT room = view::item_box(item, zoom), both;
      InflateRect(&room, 12, 12);
      long inside =
          std::count_if(labels.begin(), labels.end(), [&](const RECT& r) { return IntersectRect(&both, &r, &room); });
      EXPECT_GE(inside, 2) << item.line.module << " at zoom " << zoom;
    }
  }
  DeleteObject(font);
  DeleteDC(dc);
}

TEST(ViewSession, AScenarioKeepsRealTimeWhenFramesComeLateAndLosesNoKeyEvent) {
  test::make_sound_present(false);
  std::string path = folder("play") + "\\throttles.scenario";
  std::ofstream(path) << "panel panel.cfg\n"
                         "rate 18\n"
                         "set throttle1_position 0\n"
                         "at 0.5 drag ZB_Quen_Throt 80 330 80 110 for 1.2\n"
                         "at 1.0 ramp throttle3_position 0 14000 until 2.2\n"
                         "at 2.5 drag ZB_Quen_Throt 80 110 80 250 for 0.5\n"
                         "end 4\n";
  // The window's frames every `seconds` of a clock that the test moves on.
  struct Played {
    std::vector<std::string> events;
    double wall = 0;
    long window_frames = 0, not_shown = 0;
    std::string notice;
  };
  // clang-format on
  auto play = [&](double seconds) {
    double now = 1000;
    view::Setup setup = panel_setup();
    setup.clock = [&] { return now; };
    view::Session s(setup);
    s.play(path);
    Played p;
    while (s.playing() && p.window_frames < 1000) {
      s.frame();
      ++p.window_frames;
      double wall = now - 1000;
      // The timeline at the latest frame due by the wall clock.
      EXPECT_LE(s.play_time(), wall + 1e-6) << seconds;
      if (s.playing()) { EXPECT_GT(s.play_time(), wall - 1 / 18.0 - 1e-6) << seconds; }
      p.wall = wall;
      p.not_shown = s.frames_not_shown();
      now += seconds;
    }
    for (const auto& e : s.bench().events) p.events.push_back(core::format_event(e));
    p.notice = s.notice;
    return p;
  };
  Played on_time = play(1 / 18.0);
  EXPECT_NEAR(on_time.wall, 4, 1e-6);
  EXPECT_EQ(on_time.window_frames, 73);  // frames 0 to 72, at 0 to 4 s
  EXPECT_EQ(on_time.not_shown, 0);
  EXPECT_EQ(on_time.notice, "the scenario has ended");
  EXPECT_GT(on_time.events.size(), 10u);
  for (double slow : {0.1, 0.25, 0.7}) {
    Played late = play(slow);
    EXPECT_GE(late.wall, 4 - 1e-6) << slow;  // four seconds of scenario took four of the clock
    EXPECT_LT(late.wall, 4 + slow) << slow;
    EXPECT_EQ(late.not_shown, 73 - late.window_frames) << slow;
    EXPECT_EQ(late.notice, "the scenario has ended; " + std::to_string(late.not_shown) +
                               " of 73 frames not shown (slow frames)");
    EXPECT_EQ(late.events, on_time.events) << slow;  // every key event, at its time
  }
}

// A reset while recording is written as the variables it changed: played back, the scenario
// leaves the panel's variables as the session left them, those the reset put back (set before
// the recording and during it) and those it dropped (a token of no gauge) included.
TEST(ViewRecorder, AResetWhileRecordingPlaysBackAsTheVariablesItChanged) {
  test::make_sound_present(false);
  const std::string path = folder("record-reset") + "\\reset.scenario";
  const uint32_t throttle1 = *core::parse_variable("throttle1_position"),
                 throttle3 = *core::parse_variable("throttle3_position");
  std::map<uint32_t, double> live;
  {
    view::Session s(panel_setup());
    s.set_variable(throttle1, 5000);  // before the recording: its first lines
    s.set_variable(1002, 3);          // the test gauge's slider, not in the default state
    view::Recorder recorder(s, path);
    s.frame();
    s.set_variable(1001, 42);  // the test gauge's needle, which the default state leaves out
    s.set_variable(4242, 9);   // read by no gauge
    s.frame();
    s.frame();
    s.reset();
    s.frame();
    s.set_variable(throttle3, 7000);
    s.frame();
    s.frame();
    ASSERT_EQ(recorder.finish(), "");
    live = s.bench().variables.values();
  }
  EXPECT_EQ(live.count(1001), 0u);
  EXPECT_EQ(live.at(throttle3), 7000);

  double now = 0;
  view::Setup setup = panel_setup();
  setup.clock = [&] { return now; };
  view::Session played(setup);
  played.play(path);
  for (int i = 0; i < 100 && played.playing(); ++i) {
    played.frame();
    now += host::Workbench::kFrameInterval;
  }
  ASSERT_FALSE(played.playing());
  std::ifstream in(path);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(text.find("\nset throttle1_position 5000\nset 1002 3\n"), std::string::npos) << text;
  // A token the reset dropped reads 0 again, as it does in the store.
  std::map<uint32_t, double> after = played.bench().variables.values();
  for (auto it = after.begin(); it != after.end();)
    it = !live.count(it->first) && it->second == 0 ? after.erase(it) : std::next(it);
  EXPECT_EQ(after, live) << text;
}

TEST(ViewSession, ARebuiltModuleIsReloadedOnTheSameVariablesWhileItsFileStaysFree) {
  test::make_sound_present(false);
  std::string dir = folder("reload"), source = dir + "\\kinds.gau";
  ASSERT_TRUE(CopyFileA(test::test_gauge_path("kinds").c_str(), source.c_str(), FALSE));
  touch(source, 30);
  view::Setup setup;
  setup.window = host::single_gauge_window(source);
  setup.config_name = source;
  setup.panel_dir = setup.gauges_dir = dir;
  view::Session s(setup);
  s.bench().variables.set(1001, 42);
  host::PanelItem& item = s.panel().items()[0];
  ASSERT_NE(item.instance, nullptr);
  EXPECT_STREQ(item.instance->header->name, "kinds");
  EXPECT_TRUE(s.poll_files().empty());

  // A build writes the module's file while the window runs: a file of its own, another gauge.
  auto rebuild = [&](const std::string& from, int minutes_ago) {
    ASSERT_TRUE(CopyFileA(from.c_str(), source.c_str(), FALSE));
    touch(source, minutes_ago);
  };
  rebuild(test::test_gauge_path("kinds_reduced"), 20);
  EXPECT_TRUE(s.poll_files().empty());  // changed, but not yet seen to stay as it is
  EXPECT_EQ(s.poll_files(), std::vector<std::string>{"kinds"});
  ASSERT_NE(item.instance, nullptr);
  EXPECT_STREQ(item.instance->header->name, "kinds_reduced");
  EXPECT_EQ(item.instance->phase, host::Phase::Initialized);
  s.frame();
  EXPECT_EQ(item.instance->elements[1].results.value, 42);  // the needle on the same variable
  EXPECT_TRUE(s.poll_files().empty());

  // A broken build shows its error with the module's own path; the next good one runs again.
  std::ofstream(source, std::ios::binary | std::ios::trunc) << "not a module";
  touch(source, 10);
  s.poll_files();
  s.poll_files();
  EXPECT_EQ(item.instance, nullptr);
  EXPECT_NE(s.problem(item).find(source), std::string::npos) << s.problem(item);
  rebuild(test::test_gauge_path("kinds"), 5);
  s.poll_files();
  s.poll_files();
  ASSERT_NE(item.instance, nullptr);
  EXPECT_STREQ(item.instance->header->name, "kinds");
  EXPECT_EQ(s.problem(item), "");
}

TEST(View, TheCommandWritesAScreenshotOfTheWindow) {
  NEED_DISPLAY();
  std::string png = folder("command") + "\\throttle.png";
  DeleteFileA(png.c_str());
  std::string command = "\"" + test::build_dir() + "\\gaugebench.exe\" view \"" +
                        test::gauge_path("ZB_Quen_Throt") +
                        "\" --set throttle2_position=0 --screenshot \"" + png + "\" --frames 3";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 99;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(status, 0u);
  // A PNG as large as the window: the throttle and the side panel beside it.
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  ASSERT_EQ(std::string(reinterpret_cast<char*>(head), 8), "\x89PNG\r\n\x1a\n");
  auto word = [&](int at) {
    return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
  };
  EXPECT_GT(word(16), 303 + view::SidePanel::kWidth);
  EXPECT_GE(word(20), 436);
}

// The windows of a panel file `text`, as the view command builds them from [Window Titles].
view::Setup popup_setup(const std::string& text) {
  view::Setup setup = panel_setup();
  setup.config_name = setup.panel_dir + "\\popups.cfg";  // for the layout mode to read
  std::ofstream(setup.config_name, std::ios::binary) << text;
  core::PanelConfig config = core::parse_panel_config(text, setup.config_name);
  setup.window = config.windows[config.order[0]];
  for (size_t k = 1; k < config.built; ++k) setup.popups.push_back(config.windows[config.order[k]]);
  return setup;
}

// A main window with a pop-up shown at the start and one hidden.
view::Setup popup_setup() {
  return popup_setup(
      "[Window Titles]\nWindow00=Main\nWindow01=Radios\nWindow02=\xC3\x9C"
      "berkopf\n"
      "[Window00]\nsize_mm=600,440\ngauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0\n"
      "[Window01]\nsize_mm=120,120\nwindow_pos=0.5,0.25\nbackground_color=200,0,200\n"
      "gauge00=kinds!kinds, 10, 10\n"
      "[Window02]\nsize_mm=150,100\nvisible=0\nposition=8\ngauge00=kinds!kinds, 0, 0\n");
}

TEST(View, PopUpsShowOverTheMainWindowAndShiftDigitsAndTheWindowsMenuToggleThem) {
  NEED_DISPLAY();
  test::make_sound_present(false);
  view::Session session(popup_setup());
  view::Window window(session);
  window.zoom(0);
  ASSERT_EQ(session.window_count(), 3u);
  EXPECT_EQ(session.stacking(), (std::vector<size_t>{0, 1}));  // the hidden one is not shown
  // The pop-up at its window_pos of the screen (the main window's size): (300, 110).
  core::PanelRect r = session.screen_rect(1);
  EXPECT_EQ((std::tuple(r.x, r.y, r.width, r.height)), std::tuple(300, 110, 120, 120));
  auto shot = [&] {
    window.pump();
    window.step();
    RedrawWindow(window.canvas(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return view::capture(window.canvas());
  };
  const POINT o = window.canvas_point(0, 0);  // the main window's pixel (0, 0) is the screen's
  auto at_screen = [&](const core::Image& canvas, int x, int y) {
    return canvas.at(o.x + x, o.y + y) & 0xFFFFFF;
  };
  auto click_screen = [&](int x, int y) {
    PostMessageA(window.canvas(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(o.x + x, o.y + y));
    PostMessageA(window.canvas(), WM_LBUTTONUP, 0, MAKELPARAM(o.x + x, o.y + y));
    window.pump();
  };
  core::Image canvas = shot();
  EXPECT_EQ(at_screen(canvas, 302, 112), core::pack(200, 0, 200) & 0xFFFFFF);  // the pop-up

  // The Windows menu: every window, ticked while shown.
  HMENU bar = GetMenu(window.handle());
  HMENU windows = GetSubMenu(bar, GetMenuItemCount(bar) - 1);
  ASSERT_EQ(GetMenuItemCount(windows), 5);  // and a separator and the window_pos= switch
  wchar_t text[64] = L"";
  GetMenuStringW(windows, 2, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"Window02  \u00DCberkopf\tShift+3");
  auto ticked = [&](int i) { return (GetMenuState(windows, i, MF_BYPOSITION) & MF_CHECKED) != 0; };
  EXPECT_TRUE(ticked(0) && ticked(1) && !ticked(2));

  // Shift+3 opens the hidden window, on top and worked in; the menu closes it again.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(window.canvas(), WM_KEYDOWN, '3', 0);
  window.pump();
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_TRUE(session.shown(2));
  EXPECT_EQ(session.active(), 2u);
  EXPECT_TRUE(ticked(2));
  // Its title bar says what the file says, in any script.
  wchar_t title[256] = L"";
  GetWindowTextW(window.handle(), title, 256);
  EXPECT_NE(std::wstring(title).find(L"(\u00DCberkopf)"), std::wstring::npos);
  // And so does the status line.
  {
    HWND bar = FindWindowExW(window.handle(), nullptr, STATUSCLASSNAMEW, nullptr);
    wchar_t said[256] = L"";
    SendMessageW(bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(said));
    EXPECT_EQ(std::wstring(said), L"opened Window02 (\u00DCberkopf)");
  }
  SendMessageA(window.handle(), WM_COMMAND, GetMenuItemID(windows, 2), 0);
  EXPECT_FALSE(session.shown(2));
  EXPECT_FALSE(ticked(2));
  EXPECT_EQ(session.active(), 1u);  // the topmost window shown

  // A click in the main window makes it the one worked in; a click on the pop-up's gauge
  // reaches that gauge, at its own pixels, and brings the pop-up back.
  click_screen(400, 400);
  EXPECT_EQ(session.active(), 0u);
  session.bench().events.clear();
  click_screen(300 + 10 + 15, 110 + 10 + 15);  // the kinds gauge's area 1, at (10, 10) of it
  EXPECT_EQ(session.active(), 1u);
  EXPECT_EQ(session.stacking().back(), 1u);
  ASSERT_FALSE(session.bench().events.empty());
  EXPECT_EQ(session.bench().events[0].module, "kinds");

  // The layout mode lays out the window worked in.
  window.toggle_layout();
  ASSERT_NE(window.layout(), nullptr);
  EXPECT_TRUE(window.layout()->select("gauge00"));
  EXPECT_NE(window.layout()->status().find("gauge00"), std::string::npos);
  EXPECT_EQ(session.panel().section(), "Window01");
  // In a narrow window the status line still has room for the gauge's key, place and size.
  RECT was;
  GetWindowRect(window.handle(), &was);
  SetWindowPos(window.handle(), nullptr, 0, 0, 520, 500, SWP_NOZORDER | SWP_NOMOVE);
  window.layout_changed();
  window.pump();
  HWND status = FindWindowExA(window.handle(), nullptr, STATUSCLASSNAMEA, nullptr);
  std::string head = window.layout()->status();
  head = head.substr(0, head.find(" ("));
  EXPECT_NE(head.find(" at 10, 10, 100 x 100"), std::string::npos) << head;
  RECT part{};
  SendMessageA(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
  HDC dc = GetDC(status);
  HGDIOBJ old_font =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(status, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, head.c_str(), int(head.size()), &size);
  SelectObject(dc, old_font);
  ReleaseDC(status, dc);
  EXPECT_GE(part.right - part.left, size.cx) << head;
  SetWindowPos(window.handle(), nullptr, 0, 0, was.right - was.left, was.bottom - was.top,
               SWP_NOZORDER | SWP_NOMOVE);

  // The pop-up dragged by its ground moves on the screen; a save writes its window_pos= line.
  auto drag_screen = [&](int x, int y, int dx, int dy) {
    PostMessageA(window.canvas(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(o.x + x, o.y + y));
    PostMessageA(window.canvas(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(o.x + x + dx, o.y + y + dy));
    PostMessageA(window.canvas(), WM_LBUTTONUP, 0, MAKELPARAM(o.x + x + dx, o.y + y + dy));
    window.pump();
  };
  auto file = [&] {
    std::ifstream in(session.setup().config_name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  drag_screen(300 + 115, 110 + 60, 60, 33);  // beside the gauge, far from its corners
  r = session.screen_rect(1);
  EXPECT_EQ((std::tuple(r.x, r.y)), std::tuple(360, 143));
  EXPECT_TRUE(window.unsaved());
  window.save();
  EXPECT_NE(file().find("[Window01]\nsize_mm=120,120\nwindow_pos=0.600,0.325\n"), std::string::npos)
      << file();
  // A window whose section has no window_pos= is moved on the screen only, unless asked.
  ASSERT_TRUE(window.toggle_window(2));
  ASSERT_EQ(session.active(), 2u);
  ASSERT_NE(window.layout(), nullptr);
  r = session.screen_rect(2);
  drag_screen(r.x + 120, r.y + 50, -20, -10);
  const core::PanelRect dragged = session.screen_rect(2);
  const std::string before = file();
  window.save();
  EXPECT_EQ(file(), before);
  session.add_window_pos = true;
  window.save();
  const std::string moved = file();
  EXPECT_NE(moved.find("[Window02]\nwindow_pos="), std::string::npos) << moved;
  // The move is an edit like the others: undone after the save, the window goes back and the
  // save gives the file back to the byte; redone, it is written again.
  window.undo();
  core::PanelRect back = session.screen_rect(2);
  EXPECT_EQ((std::tuple(back.x, back.y)), std::tuple(r.x, r.y));
  EXPECT_TRUE(window.unsaved());
  {  // kept for a window that would end before saving, as every edit is
    std::ifstream in(session.setup().config_name + ".recovery", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  }
  window.save();
  EXPECT_EQ(file(), before);
  window.redo();
  back = session.screen_rect(2);
  EXPECT_EQ((std::tuple(back.x, back.y)), std::tuple(dragged.x, dragged.y));
  EXPECT_NE((std::tuple(back.x, back.y)), std::tuple(r.x, r.y));
  window.save();
  EXPECT_EQ(file(), moved);
  EXPECT_FALSE(window.unsaved());
}

// A throttle pop-up drawn at a window_size of other proportions than its canvas (303 x 436 on
// 300 x 220 of the screen): its outline, the mouse and the layout mode's drags go where its
// pixels are drawn, across and down.
TEST(View, APopUpStretchedUnevenlyTakesTheMouseWhereItsPixelsAreDrawn) {
  NEED_DISPLAY();
  test::make_sound_present(false);
  view::Session session(
      popup_setup("[Window Titles]\nWindow00=Main\nWindow01=Throttle\n"
                  "[Window00]\nsize_mm=600,440\ngauge00=kinds!kinds, 0, 0\n"
                  "[Window01]\nsize_mm=303,436\nwindow_pos=0.5,0\nwindow_size=0.5,0.5\n"
                  "gauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0\n"));
  view::Window window(session);
  window.zoom(0);
  window.pump();
  const core::PanelRect r = session.screen_rect(1);
  ASSERT_EQ((std::tuple(r.x, r.y, r.width, r.height)), std::tuple(300, 0, 300, 220));
  const double sx = r.width / 303.0, sy = r.height / 436.0;
  ASSERT_EQ(session.active(), 0u);
  const POINT o = window.canvas_point(0, 0);  // the screen's pixel (0, 0)
  // The screen pixel where the pop-up's pixel (x, y) is drawn, and the pop-up's pixel drawn at
  // a screen pixel.
  auto screen_of = [&](int x, int y) {
    return POINT{LONG(r.x + std::floor((x + 0.5) * sx)), LONG(r.y + std::floor((y + 0.5) * sy))};
  };
  auto drawn_at = [&](POINT s) {
    return std::pair(int(std::floor((s.x - r.x) / sx)), int(std::floor((s.y - r.y) / sy)));
  };
  auto post = [&](UINT message, POINT s) {
    PostMessageA(window.canvas(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                 MAKELPARAM(o.x + s.x, o.y + s.y));
    window.pump();
  };

  // A click low on the first lever (its drag area spans rows 97 to 332) reaches it at the row
  // drawn there; the lever sends (100 - the row in its area) * 100.
  session.bench().events.clear();
  const POINT low = screen_of(85, 325);
  post(WM_LBUTTONDOWN, low);
  post(WM_LBUTTONUP, low);
  ASSERT_EQ(session.active(), 1u);
  ASSERT_FALSE(session.bench().events.empty());
  EXPECT_EQ(session.bench().events[0].module, "ZB_Quen_Throt");
  EXPECT_EQ(int32_t(session.bench().events[0].value), (100 - (drawn_at(low).second - 97)) * 100);
  // The window worked in maps its pixels to where they are drawn, both ways.
  const POINT c = window.canvas_point(85, 325);
  EXPECT_EQ((std::pair(c.x - o.x, c.y - o.y)), std::pair(low.x, low.y));

  // Its outline runs along the bottom edge drawn, not a canvas width's proportion below it.
  window.step();
  RedrawWindow(window.canvas(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const core::Image shot = view::capture(window.canvas());
  auto outline = [&](int x, int y) {
    return (shot.at(o.x + x, o.y + y) & 0xFFFFFF) == (core::pack(0, 220, 255) & 0xFFFFFF);
  };
  EXPECT_TRUE(outline(r.x + 150, r.y + r.height) || outline(r.x + 150, r.y + r.height - 1));
  EXPECT_TRUE(outline(r.x + r.width, r.y + 150) || outline(r.x + r.width - 1, r.y + 150));

  // A layout drag moves the throttle by the panel pixels under the pointer's way, across and
  // down.
  window.toggle_layout();
  ASSERT_NE(window.layout(), nullptr);
  const POINT from = screen_of(150, 300), to{from.x + 30, from.y + 22};
  post(WM_LBUTTONDOWN, from);
  post(WM_MOUSEMOVE, to);
  post(WM_LBUTTONUP, to);
  const host::PanelItem& throttle = session.panel().items()[0];
  EXPECT_EQ((std::pair(throttle.rect.x, throttle.rect.y)),
            std::pair(drawn_at(to).first - drawn_at(from).first,
                      drawn_at(to).second - drawn_at(from).second));
  EXPECT_GT(throttle.rect.y, 40);  // 22 screen pixels down are 43 or 44 of the pop-up's
}

// A gauge whose value callback never returns, and a module whose DllMain never does, are
// stopped after the time limit and marked, and the rest of the panel runs on to the screenshot.
TEST(View, AGaugeThatHangsIsStoppedAndTheRestRunsOn) {
  NEED_DISPLAY();
  const std::string dir = folder("hang"), gauges = dir + "\\gauges";
  CreateDirectoryA(gauges.c_str(), nullptr);
  CopyFileA(test::gauge_path("ZB_Quen_Throt").c_str(), (gauges + "\\ZB_Quen_Throt.gau").c_str(),
            FALSE);
  for (const char* m : {"check_hang", "check_dllmain_hang"})
    CopyFileA(test::test_gauge_path(m).c_str(), (gauges + "\\" + m + ".gau").c_str(), FALSE);
  std::ofstream(dir + "\\panel.cfg") << "[Window00]\ngauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0\n"
                                        "gauge01=check_hang!check_hang, 320, 0\n"
                                        "gauge02=check_dllmain_hang!check_dllmain_hang, 320, 120\n";
  const std::string png = dir + "\\hang.png";
  DeleteFileA(png.c_str());
  const test::Outcome r = test::gaugebench(
      "view \"" + dir + "\\panel.cfg\" --set 1001=inf --screenshot \"" + png + "\" --frames 3");
  EXPECT_EQ(r.status, 1u) << r.output;
  EXPECT_NE(r.output.find("gauge01: check_hang: value callback of element 2 (Needle)"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("did not return within 2 s"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("gauge02: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("check_dllmain_hang.gau: its DllMain did not return within 2 s"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(GetFileAttributesA(png.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
