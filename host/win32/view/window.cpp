/*
 * Runs the viewer's top-level window, turning keys, menu items, timer ticks and child
 * notifications into calls on the session, canvas, side panel, layout mode and recorder. The
 * constructor builds the frame and its children first; window_proc hands messages to on_window
 * once the side panel exists. From then on a timer tick reaches step, which advances the session
 * and then brings the side panel, the picture and the status line up to date. Commands change a
 * flag or the session and show the result through redraw or layout_changed, without a session
 * frame. window_ doubles as the sign of life: WM_DESTROY sets it to null, which ends the loops.
 */
#include "host/win32/view/window.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/win32/files.h"
#include "host/win32/view/canvas.h"
#include "host/win32/view/commands.h"
#include "host/win32/view/layout_mode.h"
#include "host/win32/view/recorder.h"
#include "host/win32/view/side_panel.h"

namespace view {

namespace {

constexpr char kWindowClass[] = "GaugebenchView";
constexpr UINT_PTR kFrameTimer = 1;
// Whole-number division: a rate of 18, for instance, would give 55 ms.
constexpr UINT kFrameMilliseconds = 1000 / core::kPanelRate;
constexpr int kFilesEvery = core::kPanelRate;  // frames between looks at the module files
constexpr int kSideMargin = 8;
constexpr int kMinimumClientHeight = 560;  // room for the side panel
// Item ids are this plus the window's index, so three windows take 5000 to 5002; kWritePlaces sits
// just below, where no index can reach it.
constexpr int kWindowCommands = 5000;      // the Windows menu's items: this plus the window
constexpr int kWritePlaces = 4999;         // the Windows menu's switch for window_pos= lines

// The caller owns the font. Window's destructor deletes it after the controls that use it are
// gone.
HFONT message_font() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectA(&metrics.lfMessageFont);
}

void register_class() {
  static bool done = false;
  if (done) return;
  WNDCLASSA c{};
  c.hInstance = GetModuleHandleA(nullptr);
  c.hCursor = LoadCursor(nullptr, IDC_ARROW);
  c.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  // A stand-by procedure: messages sent while the window is being created arrive before there is a
  // Window to find. The constructor puts window_proc in its place.
  c.lpfnWndProc = DefWindowProcA;
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = kWindowClass;
  RegisterClassA(&c);
  done = true;
}

RECT work_area() {
  // These numbers stand if the system call fails.
  RECT r{0, 0, 1280, 960};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

// The outer size of a window whose client area is client_width x client_height.
SIZE outer_size(HWND window, int client_width, int client_height) {
  // The rectangle grows outward from the client area, so left and top turn negative and the size
  // is a difference. With 8-pixel side borders, a client width of 800 becomes -8 to 808, which is
  // 816. TRUE counts in the menu bar.
  RECT r{0, 0, client_width, client_height};
  AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrA(window, GWL_STYLE)), TRUE,
                     DWORD(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

BITMAPINFO dib_info(int width, int height);  // canvas.cpp

Window::Window(Session& session, core::Lighting lighting) : session_(session), lighting_(lighting) {
  // Set before the window exists, which works because window_ is read when the question is asked.
  // The member is public, so a caller can put its own answers in place of the message box.
  ask = [this](const std::string& text, UINT flags) {
    return MessageBoxW(window_, host::wide(text).c_str(), L"gaugebench view", flags);
  };
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  register_class();

  HMENU menu = make_menu();
  // With a single window windows_menu_ stays null, and update_windows_menu then returns at once.
  if (session_.window_count() > 1) {
    windows_menu_ = CreatePopupMenu();
    for (size_t i = 0; i < session_.window_count(); ++i) {
      const core::PanelWindow& w = session_.window_setup(i);
      std::string label = core::section_label(w.section);
      std::string text =
          label.substr(1, label.size() - 2) + (w.title.empty() ? "" : "  " + w.title);
      // Index 0 is Shift+1, matching pre_translate; windows past the ninth have no digit key left
      // and are reached by the menu.
      if (i < 9) text += "\tShift+" + std::to_string(i + 1);
      AppendMenuW(windows_menu_, MF_STRING, kWindowCommands + i, host::wide(text).c_str());
    }
    AppendMenuA(windows_menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(windows_menu_, MF_STRING, kWritePlaces,
                "Write moved windows' places (add window_pos= where there is none)");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(windows_menu_), "&Windows");
  }
  // The title as the panel file has it: UTF-8 to the wide call.
  std::string title = "gaugebench view: " + session_.title();
  // Made without WS_VISIBLE at a provisional 800 x 600: the children are created and fit chooses
  // the real size before ShowWindow.
  window_ = CreateWindowExW(0, host::wide(kWindowClass).c_str(), host::wide(title).c_str(),
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            800, 600, nullptr, menu, GetModuleHandleA(nullptr), nullptr);
  if (!window_)
    throw std::runtime_error(
        "cannot open a window (is there a display? under Wine, DISPLAY must be set)");
  // The pointer has to be stored before the procedure is exchanged, since window_proc finds its
  // object through it.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // A window of wide characters, so that its title shows what the panel file says.
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_proc));
  // The class was registered through the ANSI call, so the title is set once more now that the
  // window's procedure is a wide one.
  SetWindowTextW(window_, host::wide(title).c_str());
  font_ = message_font();
  canvas_ = std::make_unique<Canvas>(*this, window_);

  status_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                            0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageA(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);

  tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  TOOLINFOA tool{};
  // The structure's size without its later reserved field, which older versions of the common
  // controls accept too.
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  // TTF_IDISHWND makes uId the canvas's handle, and TTF_SUBCLASS lets the tooltip watch the
  // canvas's mouse messages itself. set_hover must give the same hwnd and uId pair to reach this
  // tool.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(canvas());
  tool.lpszText = const_cast<char*>("");
  SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  // Setting a width is also what lets a tip break into several lines.
  SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 420);

  // From here on window_proc passes messages to on_window, whose handlers use the canvas and the
  // status line; both must therefore be made earlier.
  side_ = std::make_unique<SidePanel>(window_, font_);
  update_windows_menu();
  // A frame comes before the sizing, so that the canvas has drawn once when fit asks for the
  // picture's size.
  step();
  fit();  // at actual size, or smaller where the work area is too small for it
  layout_children();
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetFocus(canvas());
}

Window::~Window() {
  recorder_.reset();  // the session's hooks back before the session may go
  // WM_DESTROY still reaches on_window here, as side_ is alive, and sets window_ to null. If the
  // user closed the window earlier, it is null already and the call is skipped.
  if (window_) DestroyWindow(window_);
  canvas_.reset();
  DeleteObject(font_);
}

HWND Window::canvas() const { return canvas_->handle(); }
double Window::zoom_factor() const { return canvas_->zoom_factor(); }
POINT Window::canvas_point(int x, int y) const { return canvas_->canvas_point(x, y); }

// ---------------------------------------------------------------------------------------------
// The loop and the frames.

bool Window::pre_translate(MSG& msg) {
  // True means the key is used up, and the loops then neither translate nor dispatch it. The order
  // below sets who wins a key: the value box, Ctrl commands, Shift with a digit, the layout mode,
  // then the plain commands.
  if (msg.message != WM_KEYDOWN) return false;
  if (msg.hwnd == side_->value_box()) {
    // Other keys go on to the box, so typing a value there does not set off one-key commands.
    if (msg.wParam != VK_RETURN) return false;
    apply_value();
    return true;
  }
  UINT key = UINT(msg.wParam);
  bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  // Ctrl+Alt, which is how AltGr appears, arrives as WM_KEYDOWN; without this test it would be
  // taken for a Ctrl command.
  if (GetKeyState(VK_MENU) < 0) return false;
  if (control) {
    auto command = command_for_control_key(key);
    // A Ctrl key without a command goes to the focused control and is not offered to the layout
    // mode.
    if (!command) return false;
    run_command(*command, *this);
    return true;
  }
  // Shift+1 ... Shift+9: the windows in title order, shown or hidden.
  if (shift && key >= '1' && key <= '9' && size_t(key - '1') < session_.window_count()) {
    // Shift+3 is '3' - '1' = 2, the third window. A digit beyond the last window does not get here
    // and falls through to the layout mode and the plain commands.
    toggle_window(size_t(key - '1'));
    return true;
  }
  if (LayoutMode* l = layout(); l && l->key(key, shift)) {
    layout_changed();
    if (!session_.notice.empty()) {  // what the key did (a line removed, lines renumbered)
      // Shown at once and then cleared, or step would show the same notice again at the next
      // frame.
      show_notice(session_.notice);
      session_.notice.clear();
    }
    return true;
  }
  auto command = command_for_key(key);
  if (!command) return false;
  run_command(*command, *this);
  return true;
}

void Window::apply_value() {
  // Applied, the keys go back to the panel's commands; else the box keeps them to be corrected.
  if (side_->apply(session_)) {
    SetFocus(canvas());
  } else {
    SetFocus(side_->value_box());
    // Selects the whole text, so that typing replaces it.
    SendMessageA(side_->value_box(), EM_SETSEL, 0, -1);
  }
}

void Window::pump() {
  MSG msg;
  // window_ is tested again after each message, since handling one may have closed the window.
  while (window_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    if (!pre_translate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void Window::run(long frames) {
  // frames_ counts on across calls, so the goal is relative: with 40 frames done, run(100) stops
  // at 140. For frames <= 0 the goal is not looked at.
  long until = frames_ + frames;
  SetTimer(window_, kFrameTimer, kFrameMilliseconds, nullptr);
  MSG msg;
  // WM_DESTROY posts no WM_QUIT here, so the test of window_ is what ends the loop after a close,
  // and it must come before GetMessageA, which would otherwise wait. The > 0 also ends the loop on
  // WM_QUIT (0) and on an error (-1).
  while (window_ && (frames <= 0 || frames_ < until) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!pre_translate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (window_) {
    KillTimer(window_, kFrameTimer);
    // Paints at once: no loop may be running after the return to handle a pending WM_PAINT, and
    // the screen should show the last frame.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void Window::step() {
  if (!window_) return;
  LARGE_INTEGER start, end, rate;
  QueryPerformanceCounter(&start);
  session_.frame();
  ++frames_;
  if (frames_ % kFilesEvery == 0) {
    if (!session_.poll_files().empty()) canvas_->forget_cursor();  // the areas may have changed
  }
  if (!session_.notice.empty()) {  // from the session or from a command since the last frame
    show_notice(session_.notice);
    session_.notice.clear();
  }
  // Problems that were not in the previous list are announced, then the list is replaced. Going
  // from {A, B} to {B, C} announces C; if A comes back later, it is announced again.
  auto problems = session_.problems();
  if (problems != problems_) {
    for (const auto& p : problems)
      if (std::find(problems_.begin(), problems_.end(), p) == problems_.end()) show_notice(p);
    problems_ = problems;
  }
  side_->refresh(session_);
  canvas_->draw();
  // The cost of a frame (the gauges' callbacks and the drawing), smoothed over a few frames.
  QueryPerformanceCounter(&end);
  QueryPerformanceFrequency(&rate);
  // Counter ticks to milliseconds: 50,000 ticks at 10,000,000 a second are 5 ms.
  const double ms = 1e3 * double(end.QuadPart - start.QuadPart) / double(rate.QuadPart);
  // An eighth of the difference is added at each frame: from 8 ms, a frame of 16 ms gives 9. The
  // first measurement is taken whole, so the figure does not climb from zero.
  frame_ms_ = frame_ms_ > 0 ? frame_ms_ + (ms - frame_ms_) / 8 : ms;
  update_status();
}

// ---------------------------------------------------------------------------------------------
// The commands.

void Window::redraw() {
  // Shows the present state without running a session frame or counting one, so a command's effect
  // appears before the next tick.
  update_menu(GetMenu(window_), *this);
  update_windows_menu();
  canvas_->draw();
  update_status();
}

void Window::toggle_lighting() {
  lighting_ = lighting_ == core::Lighting::Day ? core::Lighting::Night : core::Lighting::Day;
  redraw();
}

void Window::toggle_calibration() {
  calibration_ = !calibration_;
  redraw();
}

void Window::toggle_areas() {
  areas_ = !areas_;
  redraw();
}

void Window::update_windows_menu() {
  if (!windows_menu_) return;
  CheckMenuItem(windows_menu_, kWritePlaces,
                MF_BYCOMMAND | (session_.add_window_pos ? MF_CHECKED : MF_UNCHECKED));
  for (size_t i = 0; i < session_.window_count(); ++i) {
    UINT id = UINT(kWindowCommands + i);
    CheckMenuItem(windows_menu_, id,
                  MF_BYCOMMAND | (session_.shown(i) ? MF_CHECKED : MF_UNCHECKED));
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    // The state is read first and written back with the default bit alone changed, which keeps the
    // tick set just above. The default item, drawn bold, marks the window worked in.
    info.fMask = MIIM_STATE;
    GetMenuItemInfoA(windows_menu_, id, FALSE, &info);
    info.fState = (info.fState & ~UINT(MFS_DEFAULT)) | (i == session_.active() ? MFS_DEFAULT : 0);
    SetMenuItemInfoA(windows_menu_, id, FALSE, &info);
  }
}

bool Window::may_leave_window(size_t index) {
  if (index == session_.active()) return true;
  if (recorder_) {
    // A scenario plays on the main window's gauges: the recording stays with them.
    show_notice("recording the main window: stop the recording to work in another window");
    return false;
  }
  // Tests layout_ and not layout(): edits stay in the object while the mode is switched off, and
  // they still hold the window.
  if (!layout_ || !layout_->modified()) return true;
  show_notice("save the layout edits of " + session_.panel().section() +
              " (Ctrl+S) or undo them before working in another window");
  return false;
}

void Window::window_changed() {
  // The layout mode lays out the window worked in: made again for it.
  if (layout_) {
    // toggle_layout flips the flag, so it has to be false for the call to turn the mode on again.
    // Resetting drops the old object's edits, which is why may_leave_window is asked before the
    // work moves.
    bool on = layout_on_;
    layout_.reset();
    layout_on_ = false;
    if (on) toggle_layout();
  }
  SetWindowTextW(window_, host::wide("gaugebench view: " + session_.title()).c_str());
  canvas_->forget_cursor();
  redraw();
}

bool Window::toggle_window(size_t index) {
  if (index >= session_.window_count()) return false;
  if (index == 0) return activate_window(0);  // the main window is the screen: it stays
  const bool on = !session_.shown(index);
  const size_t was = session_.active();
  // Hiding the window worked in, or opening one, moves the work to another window.
  if ((!on && index == was) || on) {
    // Hiding the window worked in is checked as a move to the main window, opening one as a move
    // to that window. Hiding window 2 while working in window 1 moves nothing and is not checked.
    if (!may_leave_window(on ? index : 0)) return false;
  }
  session_.show(index, on);
  const core::PanelWindow& w = session_.window_setup(index);
  show_notice((on ? "opened " : "closed ") + w.section +
              (w.title.empty() ? "" : " (" + w.title + ")"));
  // Compared afterwards, because it is the session's show that settles which window is active.
  if (session_.active() != was) window_changed();
  redraw();
  return true;
}

bool Window::activate_window(size_t index) {
  if (index == session_.active()) return true;
  if (!may_leave_window(index)) return false;
  // The session moves first: window_changed reads the title and the layout's file from the newly
  // active window.
  session_.activate(index);
  window_changed();
  return true;
}

void Window::zoom(int steps) {
  // 0 steps is a request for actual size, not for no change.
  int index = steps == 0 ? Canvas::kActualSize : canvas_->zoom_index() + steps;
  if (!canvas_->set_zoom(index)) return;
  // Drawn before the sizing, as in fit, because size_to_picture measures the canvas's picture.
  canvas_->draw();
  size_to_picture();
  update_status();
}

// The outer size of the window that shows the whole picture at the canvas's zoom.
SIZE Window::fitting_size() const {
  RECT status;
  GetWindowRect(status_, &status);
  // Room for a scroll bar is added even if none shows. A 640 x 480 picture with 17-pixel bars
  // needs 640 + 17 + 340 + 16 = 1013 across; in height 480 + 17 is below the minimum, so 560 is
  // used, plus the status line.
  int client_w = canvas_->picture_width() + GetSystemMetrics(SM_CXVSCROLL) + SidePanel::kWidth +
                 2 * kSideMargin;
  int client_h =
      std::max(canvas_->picture_height() + GetSystemMetrics(SM_CYHSCROLL), kMinimumClientHeight) +
      (status.bottom - status.top);
  return outer_size(window_, client_w, client_h);
}

void Window::fit() {
  if (IsZoomed(window_)) return;
  // The largest zoom, up to the one asked for, at which the whole picture fits the work area.
  RECT area = work_area();
  const int area_w = area.right - area.left, area_h = area.bottom - area.top;
  // Goes down from the present zoom and not up. At index 0 it stops even if the picture is still
  // too large, and size_to_picture then cuts the window to the work area.
  while (canvas_->zoom_index() > 0) {
    SIZE outer = fitting_size();
    if (outer.cx <= area_w && outer.cy <= area_h) break;
    canvas_->set_zoom(canvas_->zoom_index() - 1);
    // Drawn inside the loop, so that the next round measures the picture at the new zoom.
    canvas_->draw();
  }
  size_to_picture();
  update_status();
}

void Window::size_to_picture() {
  if (IsZoomed(window_)) return;
  SIZE outer = fitting_size();
  RECT area = work_area(), now;
  GetWindowRect(window_, &now);
  // The size is limited before the place: with w no wider than the area, area.right - w cannot
  // fall below area.left, and clamp needs its bounds in order. In an area from 0 to 1920, a window
  // 1000 wide at 1200 moves to 920.
  int w = std::min<int>(outer.cx, area.right - area.left);
  int h = std::min<int>(outer.cy, area.bottom - area.top);
  int x = std::clamp<int>(now.left, area.left, area.right - w);
  int y = std::clamp<int>(now.top, area.top, area.bottom - h);
  SetWindowPos(window_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::show_notice(const std::string& text) {
  // Kept as well as logged: the status line goes on showing it until the next notice, and
  // may_close uses it as the text of its error box.
  notice_ = text;
  side_->note(text);
  update_status();
}

void Window::toggle_layout() {
  if (!layout_) {
    if (session_.setup().window.section.empty()) {
      show_notice("the layout mode edits a panel file; this window shows a module");
      return;
    }
    // Made on first use and kept when the mode goes off, so edits survive switching off and on. If
    // making it throws, layout_on_ is not yet flipped and the mode stays off; callers that need it
    // on check layout() again.
    try {
      layout_ = std::make_unique<LayoutMode>(session_, session_.setup().config_name);
    } catch (const std::exception& e) {
      show_notice(e.what());
      return;
    }
  }
  layout_on_ = !layout_on_;
  // A scenario's timeline holds the gauges that an edit may take away.
  if (layout_on_ && session_.playing()) {
    session_.stop();
    show_notice("the scenario was stopped for the layout mode");
  }
  if (layout_on_ && recorder_) show_notice("the layout mode's clicks are not recorded");
  set_hover(layout_on_ ? layout_->status() : "", "");
  redraw();
}

void Window::toggle_grid() {
  if (!layout()) {
    show_notice("the grid is the layout mode's (E)");
    return;
  }
  layout_->toggle_grid();
  layout_changed();
  update_menu(GetMenu(window_), *this);
}

void Window::save() {
  // Edits can be saved with the mode switched off too, as the object still holds them.
  if (!layout_ || !layout_->modified()) {
    show_notice(session_.moved_place(session_.active())
                    ? "nothing to save: the window's new place is not written, " +
                          core::section_label(session_.panel().section()) +
                          " has no window_pos= (Windows menu: Write moved windows' places)"
                    : "nothing to save");
    return;
  }
  save_now();
  layout_changed();
}

bool Window::save_now() {
  // Needs layout_ to be set; save and may_close test that first. A false result has two meanings:
  // the edits are still there, or the user chose to read the file again and they are gone.
  PanelFile::Result result = layout_->save();
  if (result.outcome == PanelFile::Outcome::Changed) {
    // The third button is the default, so a plain Enter keeps the edits and writes nothing.
    int answer = ask(result.message +
                         ".\n\nYes: write the layout over it.\nNo: read it again and show it as "
                         "it is now; the edits are dropped.\nCancel: keep editing; nothing "
                         "is written.",
                     MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
    if (answer == IDYES) {
      // The result of this second save replaces the first, and the common end below reports it.
      result = layout_->save(true);
    } else if (answer == IDNO) {
      try {
        layout_->reload();
        show_notice("read " + layout_->path() + " again; the edits were dropped");
      } catch (const std::exception& e) { show_notice(e.what()); }
      return false;
    } else {
      show_notice(result.message + ": not saved, the edits are kept");
      return false;
    }
  }
  show_notice(result.message);
  return result.outcome == PanelFile::Outcome::Saved;
}

void Window::offer_recovery() {
  if (session_.setup().window.section.empty()) return;
  std::string path = session_.setup().config_name;
  std::optional<std::string> text = PanelFile::recovered(path);
  if (!text) return;
  int answer = ask(path +
                       ".recovery holds layout edits that a window on this file did not save "
                       "before it ended.\n\nYes: take them up again (they are not saved until "
                       "you save).\nNo: throw them away.",
                   MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) {
    PanelFile::discard_recovered(path);
    return;
  }
  // toggle_layout would switch a running mode off, hence the test before it. It can also fail with
  // a notice, hence the test after it, before layout_ is used.
  if (!layout()) toggle_layout();
  if (!layout()) return;
  try {
    layout_->restore(*text);
    show_notice("the edits not saved are back: save them with Ctrl+S, Ctrl+Z takes them back");
  } catch (const std::exception& e) { show_notice(e.what()); }
  layout_changed();
}

void Window::undo() {
  if (!layout())
    show_notice("undo and redo are the layout mode's (E)");
  else if (layout_->undo())
    layout_changed();
  else
    show_notice("nothing to undo");
}

void Window::redo() {
  if (!layout())
    show_notice("undo and redo are the layout mode's (E)");
  else if (layout_->redo())
    layout_changed();
  else
    show_notice("nothing to redo");
}

void Window::add_gauge(const std::string& module_path, const std::string& gauge) {
  if (!layout()) toggle_layout();
  if (!layout()) return;
  try {
    std::string module = session_.add_module(module_path);
    // Where the middle of the canvas is, on the panel.
    RECT client;
    GetClientRect(canvas(), &client);
    int px = 0, py = 0;
    canvas_->panel_point(client.right / 2, client.bottom / 2, px, py);
    // The middle of the canvas may lie beyond the panel: on one 800 wide, 950 becomes 799. The max
    // with 0 keeps clamp's bounds in order for a panel of no width.
    px = std::clamp(px, 0, std::max(0, session_.panel().width() - 1));
    py = std::clamp(py, 0, std::max(0, session_.panel().height() - 1));
    layout_->add(module, gauge, px, py);
    // Relies on add leaving the new gauge selected.
    const host::PanelItem& item = session_.panel().items()[*layout_->selected()];
    show_notice(item.problem.empty() ? "added " + item.line.key + ": " + module
                                     : item.line.key + ": " + session_.problem(item));
  } catch (const std::exception& e) { show_notice(e.what()); }
  layout_changed();
}

bool Window::unsaved() const { return layout_ && layout_->modified(); }

bool Window::may_close() {
  if (!unsaved()) return true;
  int answer =
      ask("Save the layout changes to " + layout_->path() + "?", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer == IDNO) return true;
  if (save_now()) return true;
  // Still modified means the save failed or was cancelled: the last notice says why, and the
  // window stays open. If the user had the file read again instead, nothing is left to save and
  // closing goes ahead.
  if (layout_->modified()) ask(notice_, MB_OK | MB_ICONERROR);
  return !layout_->modified();
}

void Window::layout_changed() {
  canvas_->draw();
  if (LayoutMode* l = layout()) set_hover(l->status(), "");
  update_status();
}

void Window::start_recording(const std::string& path) {
  if (session_.playing()) {
    show_notice("a scenario is playing: stop it (Esc) to record");
    return;
  }
  // An earlier recording ends before the new recorder is made. Assigning over it would build the
  // new one while the old one still had its hooks in the session.
  stop_recording();
  if (!activate_window(0)) return;  // a scenario plays on the main window's gauges
  recorder_ = std::make_unique<Recorder>(session_, path);
  show_notice("recording to " + path);
  update_menu(GetMenu(window_), *this);
}

std::string Window::stop_recording() {
  if (!recorder_) return "";
  std::string why = recorder_->finish();
  // The path and the length are read before the reset destroys the recorder.
  std::string path = recorder_->path();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", recorder_->seconds());
  recorder_.reset();
  // Without a window there is nowhere to show the notice; the caller still gets the reason as the
  // result.
  if (window_) {
    show_notice(why.empty() ? "recorded " + std::string(seconds) + " s to " + path : why);
    update_menu(GetMenu(window_), *this);
  }
  return why;
}

void Window::gauge_press(int x, int y) {
  if (recorder_)
    recorder_->press(x, y);
  else
    session_.panel().press(x, y);
}

void Window::gauge_move(int x, int y) {
  if (recorder_)
    recorder_->move(x, y);
  else
    session_.panel().move(x, y);
}

void Window::gauge_release() {
  if (recorder_)
    recorder_->release();
  else
    session_.panel().release();
}

// ---------------------------------------------------------------------------------------------
// Layout, status line, the pointer.

void Window::layout_children() {
  RECT client;
  GetClientRect(window_, &client);
  SendMessageA(status_, WM_SIZE, 0, 0);  // the status line places itself at the bottom
  RECT status;
  GetWindowRect(status_, &status);
  int status_h = status.bottom - status.top;
  // The counterpart of fitting_size: a client width of 1013 puts the side panel at 665 and leaves
  // the canvas 657, which is a 640-pixel picture and its 17-pixel scroll bar.
  int side_x = client.right - SidePanel::kWidth - kSideMargin;
  int height = client.bottom - status_h;
  // Every child moved in one pass, then the whole frame and every child repainted, its
  // background too: nothing of an earlier layout stays on the screen.
  HDWP moves = BeginDeferWindowPos(1 + SidePanel::kControls);
  // The handle is null once a deferred move has failed, so it is tested before each use here.
  if (moves)
    moves = DeferWindowPos(moves, canvas(), nullptr, 0, 0, std::max(0, side_x - kSideMargin),
                           height, SWP_NOZORDER | SWP_NOACTIVATE);
  moves = side_->place(moves, side_x, 0, SidePanel::kWidth, height - kSideMargin);
  if (moves) EndDeferWindowPos(moves);
  // Comes after the moves, when the canvas has its new size.
  canvas_->update_scrolling();
  update_status();
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Window::update_status() {
  char mode[160];
  std::snprintf(mode, sizeof mode, "%s | %d%%%s%s%s",
                lighting_ == core::Lighting::Day ? "day" : "night",
                int(std::lround(zoom_factor() * 100)), calibration_ ? " | calibration" : "",
                areas_ ? " | areas" : "", layout() ? " | layout" : "");
  std::string right = mode;
  if (recorder_) {
    char rec[64];
    std::snprintf(rec, sizeof rec, " | recording %.1f s", recorder_->seconds());
    right += rec;
  }
  if (frame_ms_ > 0) {
    char cost[32];
    std::snprintf(cost, sizeof cost, " | frame %.1f ms", frame_ms_);
    right += cost;
  }
  if (session_.playing()) {
    char play[64];
    std::snprintf(play, sizeof play, " | playing %.1f / %.1f s", session_.play_time(),
                  session_.play_end());
    right += play;
    if (long n = session_.frames_not_shown()) right += " (" + std::to_string(n) + " not shown)";
  }
  if (!problems_.empty()) right += " | " + std::to_string(problems_.size()) + " not running";
  // The texts are UTF-8 (window titles, module names, paths in any script): written wide.
  auto set = [&](int part, const std::string& text) {
    // The part's text is read back and written only when it differs. step comes here at each
    // frame, and rewriting the same text would repaint the line for nothing.
    const std::wstring wanted = host::wide(text);
    // The length comes without the closing null, so one more character is made for it; the resize
    // below cuts it off again.
    std::wstring now(LOWORD(SendMessageW(status_, SB_GETTEXTLENGTHW, part, 0)) + 1, L'\0');
    SendMessageW(status_, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(now.data()));
    now.resize(wcslen(now.c_str()));
    if (wanted != now)
      SendMessageW(status_, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(wanted.c_str()));
  };
  // The layout mode's line keeps room for the selected gauge's key, place and size.
  RECT client;
  GetClientRect(window_, &client);
  int first = std::max(100, int(client.right) - 640);
  if (layout()) {
    // The text up to the first " (" is what must stay readable. Without one, find gives npos and
    // substr takes the whole text.
    std::string head = hover_text_.substr(0, hover_text_.find(" ("));
    HDC dc = GetDC(status_);
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size{};
    std::wstring wide_head = host::wide(head);
    GetTextExtentPoint32W(dc, wide_head.c_str(), int(wide_head.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(status_, dc);
    // Widens the first part to the measured text plus 24. With a client width of 1013 it starts at
    // 373; a text of 500 gives 524, and the limit is 853. The inner max keeps clamp's bounds in
    // order in a narrow window.
    first = std::clamp(int(size.cx) + 24, first, std::max(first, int(client.right) - 160));
  }
  // The right edges of the three parts; -1 runs to the end of the line. At a width of 1013 without
  // the layout mode they are 373 and 683, and the 100 keeps the middle part from vanishing.
  int parts[] = {first, std::max(first + 100, int(client.right) - 330), -1};
  int now[3] = {};
  SendMessageA(status_, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(now));
  if (!std::equal(std::begin(parts), std::end(parts), now))
    SendMessageA(status_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  set(0, hover_text_);
  set(1, notice_);
  set(2, right);
}

void Window::set_hover(const std::string& text, const std::string& tip) {
  // Text and tip are compared separately, so a pointer move that changes neither leaves the
  // controls alone.
  if (text != hover_text_) {
    hover_text_ = text;
    update_status();
  }
  if (tip != tip_text_) {
    tip_text_ = tip;
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(canvas());
    tool.lpszText = const_cast<char*>(tip_text_.c_str());
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// ---------------------------------------------------------------------------------------------
// The frame's window procedure.

LRESULT CALLBACK Window::window_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  // Messages from before the side panel is made go to the default handling. So do those after
  // WM_DESTROY, such as WM_NCDESTROY, because window_ is null by then and no longer equals h.
  if (self && self->window_ == h && self->side_) return self->on_window(message, w, l);
  return DefWindowProcW(h, message, w, l);
}

LRESULT Window::on_window(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SIZE: layout_children(); return 0;
    case WM_TIMER:
      if (w == kFrameTimer) step();
      return 0;
    case WM_COMMAND:
      // l holds the control's handle when a control sends the command and is 0 for a menu item,
      // which keeps control ids and menu ids apart.
      if (l && LOWORD(w) == kSetButton && HIWORD(w) == BN_CLICKED) {
        apply_value();
        return 0;
      }
      if (!l && LOWORD(w) == kWritePlaces) {
        session_.add_window_pos = !session_.add_window_pos;
        redraw();
        return 0;
      }
      // Id 5002 is window 2. The upper bound leaves higher ids to run_command.
      if (!l && LOWORD(w) >= kWindowCommands &&
          LOWORD(w) < kWindowCommands + session_.window_count()) {
        toggle_window(LOWORD(w) - kWindowCommands);
        return 0;
      }
      if (!l && run_command(LOWORD(w), *this)) return 0;
      break;
    case WM_NOTIFY:
      if (side_->on_notify(*reinterpret_cast<const NMHDR*>(l), session_)) return 0;
      break;
    case WM_HSCROLL:
      if (side_->on_scroll(reinterpret_cast<HWND>(l), LOWORD(w), session_)) return 0;
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(l);
      // An outer size, frame included: the side panel's width plus 240 for the canvas and borders.
      info->ptMinTrackSize = {SidePanel::kWidth + 240, 420};
      return 0;
    }
    // The frame takes no keys itself; focus given to it goes on to the canvas.
    case WM_SETFOCUS: SetFocus(canvas()); return 0;
    case WM_CLOSE:
      if (may_close()) {
        // The recording ends while the window still exists, so that its result can be shown and
        // logged.
        stop_recording();
        DestroyWindow(window_);
      }
      return 0;
    case WM_DESTROY: window_ = nullptr; return 0;
  }
  return DefWindowProcW(window_, message, w, l);
}

core::Image capture(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  int w = client.right, h = client.bottom;
  core::Image image(w, h);
  // An empty client area, as in a minimised window, gives an empty image, and no bitmap of zero
  // size is asked for.
  if (w <= 0 || h <= 0) return image;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = dib_info(w, h);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // CAPTUREBLT takes in layered windows lying over this one.
  BitBlt(memory, 0, 0, w, h, dc, 0, 0, SRCCOPY | CAPTUREBLT);
  // GDI may hold drawing back in a batch; it must be finished before the bitmap's memory is read
  // directly.
  GdiFlush();
  auto* p = static_cast<const uint32_t*>(bits);
  // Reads one 32-bit value a pixel, red in bits 16 to 23: 0x00123456 gives red 0x12, green 0x34,
  // blue 0x56. A change to dib_info's format or row order would have to be followed here.
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = core::pack(p[i] >> 16 & 0xff, p[i] >> 8 & 0xff, p[i] & 0xff);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return image;
}

}  // namespace view
