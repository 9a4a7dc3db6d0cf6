#include "host/win32/view/window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/win32/view/commands.h"
#include "host/win32/view/overlay.h"
#include "host/win32/view/side_panel.h"

namespace view {

namespace {

constexpr char kWindowClass[] = "GaugebenchView";
constexpr char kCanvasClass[] = "GaugebenchCanvas";
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameMilliseconds = 55;  // the panel rate, 18 frames a second
constexpr int kFilesEvery = 18;          // frames between looks at the module files
constexpr double kZooms[] = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 1, 1.25, 1.5, 2, 3, 4};
constexpr int kActualSize = 5;           // kZooms[5] == 1
constexpr int kSideMargin = 8;
constexpr int kMinimumClientHeight = 560;  // room for the side panel
constexpr COLORREF kCanvasColour = RGB(24, 25, 28);

// Windows has an up arrow but no down arrow: this one is the up arrow's mirror image, white
// with a black outline, its hot spot at the tip.
HCURSOR make_down_arrow() {
  constexpr int n = 32;
  auto inside = [](int x, int y) {
    bool shaft = y >= 3 && y <= 19 && x >= 14 && x <= 17;
    int half = (29 - y) * 2 / 3;  // the head narrows to the tip at row 29
    bool head = y >= 17 && y <= 29 && x >= 15 - half && x <= 16 + half;
    return shaft || head;
  };
  uint8_t and_mask[n * n / 8], xor_mask[n * n / 8];
  std::fill(std::begin(and_mask), std::end(and_mask), 0xff);
  std::fill(std::begin(xor_mask), std::end(xor_mask), 0x00);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      bool fill = inside(x, y);
      bool edge = !fill && (inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) || inside(x, y + 1));
      if (!fill && !edge) continue;
      int byte = y * n / 8 + x / 8, bit = 0x80 >> (x % 8);
      and_mask[byte] &= uint8_t(~bit);         // opaque
      if (fill) xor_mask[byte] |= uint8_t(bit);  // white inside, black edge
    }
  return CreateCursor(GetModuleHandleA(nullptr), 15, 29, n, n, and_mask, xor_mask);
}

HFONT message_font(int height = 0) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  if (height) metrics.lfMessageFont.lfHeight = -height;
  return CreateFontIndirectA(&metrics.lfMessageFont);
}

void register_classes() {
  static bool done = false;
  if (done) return;
  WNDCLASSA c{};
  c.hInstance = GetModuleHandleA(nullptr);
  c.hCursor = LoadCursor(nullptr, IDC_ARROW);
  c.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  c.lpfnWndProc = DefWindowProcA;
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = kWindowClass;
  RegisterClassA(&c);
  c.hbrBackground = nullptr;
  c.hIcon = nullptr;
  c.lpszClassName = kCanvasClass;
  RegisterClassA(&c);
  done = true;
}

RECT work_area() {
  RECT r{0, 0, 1280, 960};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

// The outer size of a window whose client area is client_width x client_height.
SIZE outer_size(HWND window, int client_width, int client_height) {
  RECT r{0, 0, client_width, client_height};
  AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrA(window, GWL_STYLE)), TRUE,
                     DWORD(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  return {r.right - r.left, r.bottom - r.top};
}

int floor_div(double a, double b) { return int(std::floor(a / b)); }

// A top-down 32-bit picture.
BITMAPINFO dib_info(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

Window::Window(Session& session, core::Lighting lighting)
    : session_(session), lighting_(lighting), zoom_index_(kActualSize) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  register_classes();

  host::Panel& panel = session_.panel();
  // At actual size, or smaller where the screen is too small for it.
  RECT area = work_area();
  int room_w = area.right - area.left - SidePanel::kWidth - 3 * kSideMargin - 40;
  int room_h = area.bottom - area.top - 120;
  while (zoom_index_ > 0 &&
         (panel.width() * kZooms[zoom_index_] > room_w || panel.height() * kZooms[zoom_index_] > room_h))
    --zoom_index_;

  std::string title = "gaugebench view: " + session_.title();
  window_ = CreateWindowExA(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, make_menu(),
                            GetModuleHandleA(nullptr), nullptr);
  if (!window_)
    throw std::runtime_error("cannot open a window (is there a display? under Wine, DISPLAY must be set)");
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_proc));
  font_ = message_font();
  small_font_ = message_font(11);
  down_arrow_ = make_down_arrow();

  canvas_ = CreateWindowExA(0, kCanvasClass, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0,
                            10, 10, window_, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(canvas_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(canvas_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(canvas_proc));

  status_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                            window_, nullptr, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);

  tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(canvas_);
  tool.lpszText = const_cast<char*>("");
  SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 420);

  side_ = std::make_unique<SidePanel>(window_, font_);
  step();
  fit();
  layout();
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetFocus(canvas_);
}

Window::~Window() {
  if (window_) DestroyWindow(window_);
  if (buffer_dc_) {
    SelectObject(buffer_dc_, old_bitmap_);
    DeleteDC(buffer_dc_);
    DeleteObject(buffer_);
  }
  DeleteObject(font_);
  DeleteObject(small_font_);
  DestroyCursor(down_arrow_);
}

double Window::zoom_factor() const { return kZooms[zoom_index_]; }

// ---------------------------------------------------------------------------------------------
// The loop and the frames.

bool Window::pre_translate(MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  if (msg.hwnd == side_->value_box()) {
    if (msg.wParam != VK_RETURN) return false;
    apply_value();
    return true;
  }
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  auto command = command_for_key(UINT(msg.wParam));
  if (!command) return false;
  run_command(*command, *this);
  return true;
}

void Window::apply_value() {
  // Applied, the keys go back to the panel's commands; else the box keeps them to be corrected.
  if (side_->apply(session_)) {
    SetFocus(canvas_);
  } else {
    SetFocus(side_->value_box());
    SendMessageA(side_->value_box(), EM_SETSEL, 0, -1);
  }
}

void Window::pump() {
  MSG msg;
  while (window_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    if (!pre_translate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void Window::run(long frames) {
  long until = frames_ + frames;
  SetTimer(window_, kFrameTimer, kFrameMilliseconds, nullptr);
  MSG msg;
  while (window_ && (frames <= 0 || frames_ < until) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!pre_translate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (window_) {
    KillTimer(window_, kFrameTimer);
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
    if (!session_.poll_files().empty()) cursor_ = gauge::cursor::kNone;  // the areas may have changed
  }
  if (!session_.notice.empty()) {  // from the session or from a command since the last frame
    show_notice(session_.notice);
    session_.notice.clear();
  }
  auto problems = session_.problems();
  if (problems != problems_) {
    for (const auto& p : problems)
      if (std::find(problems_.begin(), problems_.end(), p) == problems_.end()) show_notice(p);
    problems_ = problems;
  }
  side_->refresh(session_);
  draw();
  InvalidateRect(canvas_, nullptr, FALSE);
  // The cost of a frame (the gauges' callbacks and the drawing), smoothed over a few frames.
  QueryPerformanceCounter(&end);
  QueryPerformanceFrequency(&rate);
  const double ms = 1e3 * double(end.QuadPart - start.QuadPart) / double(rate.QuadPart);
  frame_ms_ = frame_ms_ > 0 ? frame_ms_ + (ms - frame_ms_) / 8 : ms;
  update_status();
}

// ---------------------------------------------------------------------------------------------
// The picture.

void Window::draw() {
  double z = zoom_factor();
  const core::Image& drawn = session_.panel().render(lighting_);  // the panel's, not a copy
  int w = std::max(1, int(std::lround(drawn.width * z))), h = std::max(1, int(std::lround(drawn.height * z)));
  core::Image zoomed;
  if (z != 1) zoomed = core::resize(drawn, w, h);
  const core::Image& picture = z != 1 ? zoomed : drawn;
  if (w != buffer_width_ || h != buffer_height_) {
    if (buffer_dc_) {
      SelectObject(buffer_dc_, old_bitmap_);
      DeleteObject(buffer_);
    } else {
      buffer_dc_ = CreateCompatibleDC(nullptr);
    }
    BITMAPINFO info = dib_info(w, h);
    void* bits = nullptr;
    buffer_ = CreateDIBSection(buffer_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    old_bitmap_ = SelectObject(buffer_dc_, buffer_);
    buffer_width_ = w;
    buffer_height_ = h;
    update_scrolling();
  }
  GdiFlush();
  // RGBA to the DIB's BGRX.
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    core::Pixel p = picture.pixels[i];
    bits_[i] = uint32_t(core::blue(p)) | uint32_t(core::green(p)) << 8 | uint32_t(core::red(p)) << 16;
  }
  draw_faults(buffer_dc_, session_, session_.panel(), z, small_font_);
  if (calibration_) draw_calibration(buffer_dc_, session_.panel(), z, small_font_);
  GdiFlush();
}

POINT Window::origin() const {
  RECT client;
  GetClientRect(canvas_, &client);
  return {std::max(0L, (client.right - buffer_width_) / 2) - scroll_x_,
          std::max(0L, (client.bottom - buffer_height_) / 2) - scroll_y_};
}

POINT Window::canvas_point(int x, int y) const {
  POINT o = origin();
  double z = zoom_factor();
  return {LONG(o.x + std::floor((x + 0.5) * z)), LONG(o.y + std::floor((y + 0.5) * z))};
}

bool Window::panel_point(int x, int y, int& px, int& py) const {
  POINT o = origin();
  double z = zoom_factor();
  px = floor_div(x - o.x, z);
  py = floor_div(y - o.y, z);
  return px >= 0 && py >= 0 && px < session_.panel().width() && py < session_.panel().height();
}

void Window::update_scrolling() {
  // The bars the picture needs, from the canvas's whole size (a bar shown takes room from the
  // other side), so that the result does not depend on the bars shown now.
  RECT outer;
  GetWindowRect(canvas_, &outer);
  int full_w = outer.right - outer.left, full_h = outer.bottom - outer.top;
  int bar_w = GetSystemMetrics(SM_CXVSCROLL), bar_h = GetSystemMetrics(SM_CYHSCROLL);
  bool horz = buffer_width_ > full_w;
  bool vert = buffer_height_ > full_h - (horz ? bar_h : 0);
  horz = buffer_width_ > full_w - (vert ? bar_w : 0);
  vert = buffer_height_ > full_h - (horz ? bar_h : 0);
  // A page as large as the picture hides the bar.
  auto bar = [&](int which, bool needed, int size, int room, int& pos) {
    int page = needed ? std::max(1, room) : size;
    pos = std::clamp(pos, 0, std::max(0, size - page));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = size - 1;
    info.nPage = UINT(page);
    info.nPos = pos;
    SetScrollInfo(canvas_, which, &info, TRUE);
  };
  bar(SB_HORZ, horz, buffer_width_, full_w - (vert ? bar_w : 0), scroll_x_);
  bar(SB_VERT, vert, buffer_height_, full_h - (horz ? bar_h : 0), scroll_y_);
}

void Window::scroll(int which, int code) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(canvas_, which, &info);
  int pos = info.nPos, line = 24;
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= int(info.nPage); break;
    case SB_PAGEDOWN: pos += int(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    default: return;
  }
  (which == SB_HORZ ? scroll_x_ : scroll_y_) = pos;
  update_scrolling();
  InvalidateRect(canvas_, nullptr, FALSE);
}

// ---------------------------------------------------------------------------------------------
// The commands.

void Window::toggle_lighting() {
  lighting_ = lighting_ == core::Lighting::Day ? core::Lighting::Night : core::Lighting::Day;
  update_menu(GetMenu(window_), *this);
  draw();
  InvalidateRect(canvas_, nullptr, FALSE);
  update_status();
}

void Window::toggle_calibration() {
  calibration_ = !calibration_;
  update_menu(GetMenu(window_), *this);
  draw();
  InvalidateRect(canvas_, nullptr, FALSE);
  update_status();
}

void Window::zoom(int steps) {
  int index = steps == 0 ? kActualSize : std::clamp(zoom_index_ + steps, 0, int(std::size(kZooms)) - 1);
  if (index == zoom_index_) return;
  zoom_index_ = index;
  draw();
  fit();
  InvalidateRect(canvas_, nullptr, FALSE);
  update_status();
}

void Window::fit() {
  if (IsZoomed(window_)) return;
  RECT status;
  GetWindowRect(status_, &status);
  int client_w = buffer_width_ + GetSystemMetrics(SM_CXVSCROLL) + SidePanel::kWidth + 2 * kSideMargin;
  int client_h = std::max(buffer_height_ + GetSystemMetrics(SM_CYHSCROLL), kMinimumClientHeight) +
                 (status.bottom - status.top);
  SIZE outer = outer_size(window_, client_w, client_h);
  RECT area = work_area(), now;
  GetWindowRect(window_, &now);
  int w = std::min<int>(outer.cx, area.right - area.left), h = std::min<int>(outer.cy, area.bottom - area.top);
  int x = std::clamp<int>(now.left, area.left, area.right - w), y = std::clamp<int>(now.top, area.top, area.bottom - h);
  SetWindowPos(window_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::show_notice(const std::string& text) {
  notice_ = text;
  side_->note(text);
  update_status();
}

// ---------------------------------------------------------------------------------------------
// Layout, status line, the pointer.

void Window::layout() {
  RECT client;
  GetClientRect(window_, &client);
  SendMessageA(status_, WM_SIZE, 0, 0);  // the status line places itself at the bottom
  RECT status;
  GetWindowRect(status_, &status);
  int status_h = status.bottom - status.top;
  int side_x = client.right - SidePanel::kWidth - kSideMargin;
  int height = client.bottom - status_h;
  // Every child moved in one pass, then the whole frame and every child repainted, its
  // background too: nothing of an earlier layout stays on the screen.
  HDWP moves = BeginDeferWindowPos(1 + SidePanel::kControls);
  if (moves)
    moves = DeferWindowPos(moves, canvas_, nullptr, 0, 0, std::max(0, side_x - kSideMargin), height,
                           SWP_NOZORDER | SWP_NOACTIVATE);
  moves = side_->place(moves, side_x, 0, SidePanel::kWidth, height - kSideMargin);
  if (moves) EndDeferWindowPos(moves);
  int parts[] = {std::max(100, int(client.right) - 640), std::max(200, int(client.right) - 330), -1};
  SendMessageA(status_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  update_scrolling();
  update_status();
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Window::update_status() {
  char mode[160];
  std::snprintf(mode, sizeof mode, "%s | %d%%%s", lighting_ == core::Lighting::Day ? "day" : "night",
                int(std::lround(zoom_factor() * 100)), calibration_ ? " | calibration" : "");
  std::string right = mode;
  if (frame_ms_ > 0) {
    char cost[32];
    std::snprintf(cost, sizeof cost, " | frame %.1f ms", frame_ms_);
    right += cost;
  }
  if (session_.playing()) {
    char play[64];
    std::snprintf(play, sizeof play, " | playing %.1f / %.1f s", session_.play_time(), session_.play_end());
    right += play;
    if (long n = session_.frames_not_shown()) right += " (" + std::to_string(n) + " not shown)";
  }
  if (!problems_.empty()) right += " | " + std::to_string(problems_.size()) + " not running";
  auto set = [&](int part, const std::string& text) {
    char now[512] = "";
    SendMessageA(status_, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(now));
    if (text.size() >= sizeof now || text != now) SendMessageA(status_, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
  };
  set(0, hover_text_);
  set(1, notice_);
  set(2, right);
}

void Window::hover(int x, int y) {
  int px, py;
  host::Panel& panel = session_.panel();
  const host::PanelItem* item = nullptr;
  std::string text, tip;
  int cursor = gauge::cursor::kNone;
  if (panel_point(x, y, px, py)) {
    double z = zoom_factor();
    for (const auto& i : panel.items()) {  // a gauge that does not run, by its mark
      RECT box = item_box(i, z);
      POINT at{LONG(px * z), LONG(py * z)};
      if (PtInRect(&box, at) && !session_.problem(i).empty()) item = &i;
    }
    if (item) {
      text = item->line.key + ": " + session_.problem(*item);
      tip = text;
    } else if (host::PanelItem* live = panel.item_at(px, py)) {
      item = live;
      int gx, gy;
      panel.gauge_point(*live, px, py, gx, gy);
      cursor = live->instance->mouse.cursor_at(gx, gy);
      tip = live->instance->tooltip;
      text = live->instance->module->name + " (" + std::to_string(gx) + ", " + std::to_string(gy) + ")" +
             (tip.empty() ? "" : ": " + tip);
    } else {
      text = "panel (" + std::to_string(px) + ", " + std::to_string(py) + ")";
    }
  }
  cursor_ = cursor;
  if (text != hover_text_) {
    hover_text_ = text;
    update_status();
  }
  if (tip != tip_text_) {
    tip_text_ = tip;
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(canvas_);
    tool.lpszText = const_cast<char*>(tip_text_.c_str());
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// ---------------------------------------------------------------------------------------------
// Window procedures.

LRESULT CALLBACK Window::window_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  if (self && self->window_ == h && self->side_) return self->on_window(message, w, l);
  return DefWindowProcA(h, message, w, l);
}

LRESULT CALLBACK Window::canvas_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  if (self && self->canvas_ == h) return self->on_canvas(message, w, l);
  return DefWindowProcA(h, message, w, l);
}

LRESULT Window::on_window(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SIZE:
      layout();
      return 0;
    case WM_TIMER:
      if (w == kFrameTimer) step();
      return 0;
    case WM_COMMAND:
      if (l && LOWORD(w) == kSetButton && HIWORD(w) == BN_CLICKED) {
        apply_value();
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
      info->ptMinTrackSize = {SidePanel::kWidth + 240, 420};
      return 0;
    }
    case WM_SETFOCUS:
      SetFocus(canvas_);
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      return 0;
  }
  return DefWindowProcA(window_, message, w, l);
}

LRESULT Window::on_canvas(UINT message, WPARAM w, LPARAM l) {
  int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      PAINTSTRUCT paint;
      HDC dc = message == WM_PAINT ? BeginPaint(canvas_, &paint) : reinterpret_cast<HDC>(w);
      RECT client;
      GetClientRect(canvas_, &client);
      POINT o = origin();
      if (buffer_dc_) BitBlt(dc, o.x, o.y, buffer_width_, buffer_height_, buffer_dc_, 0, 0, SRCCOPY);
      HBRUSH background = CreateSolidBrush(kCanvasColour);
      RECT parts[] = {{0, 0, client.right, o.y},
                      {0, o.y + buffer_height_, client.right, client.bottom},
                      {0, o.y, o.x, o.y + buffer_height_},
                      {o.x + buffer_width_, o.y, client.right, o.y + buffer_height_}};
      for (const RECT& r : parts)
        if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, background);
      DeleteObject(background);
      if (message == WM_PAINT) EndPaint(canvas_, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      update_scrolling();
      InvalidateRect(canvas_, nullptr, FALSE);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(w));
      return 0;
    case WM_MOUSEWHEEL:
      scroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(w) > 0 ? SB_LINEUP : SB_LINEDOWN);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(canvas_);
      if (session_.playing()) {
        show_notice("a scenario is playing; Esc stops it");
        return 0;
      }
      int px, py;
      panel_point(x, y, px, py);
      SetCapture(canvas_);
      dragging_ = true;
      session_.panel().press(px, py);
      return 0;
    }
    case WM_MOUSEMOVE: {
      hover(x, y);
      int px, py;
      panel_point(x, y, px, py);
      if (dragging_) session_.panel().move(px, py);
      return 0;
    }
    case WM_LBUTTONUP:
      if (dragging_) {
        dragging_ = false;
        session_.panel().release();
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (dragging_) {
        dragging_ = false;
        session_.panel().release();
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(l) == HTCLIENT) {
        switch (cursor_) {
          case gauge::cursor::kHand: SetCursor(LoadCursor(nullptr, IDC_HAND)); break;
          case gauge::cursor::kUpArrow: SetCursor(LoadCursor(nullptr, IDC_UPARROW)); break;
          case gauge::cursor::kDownArrow: SetCursor(down_arrow_); break;
          default: SetCursor(LoadCursor(nullptr, IDC_ARROW)); break;
        }
        return TRUE;
      }
      break;
  }
  return DefWindowProcA(canvas_, message, w, l);
}

core::Image capture(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  int w = client.right, h = client.bottom;
  core::Image image(w, h);
  if (w <= 0 || h <= 0) return image;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = dib_info(w, h);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, dc, 0, 0, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  auto* p = static_cast<const uint32_t*>(bits);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = core::pack(p[i] >> 16 & 0xff, p[i] >> 8 & 0xff, p[i] & 0xff);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return image;
}

}  // namespace view
