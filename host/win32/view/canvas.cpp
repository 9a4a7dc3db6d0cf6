/*
 * Draws the session's windows at the current zoom into a memory bitmap and shows that bitmap in a
 * scrollable child window, which also takes the mouse. draw renders the session, has make_picture
 * rebuild the cached pixels when its key or a window changed, copies them into the bitmap and
 * draws the marks on top; paint only copies the bitmap out. placement gives each window's offset
 * and scale, and drawing and hit testing both go through it, so they agree. Mouse messages pass
 * through origin and window_point into panel pixels, then to the layout mode if there is one,
 * otherwise to the gauges.
 */
#include "host/win32/view/canvas.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "host/core/area_overlay.h"
#include "host/win32/area_probe.h"
#include "host/win32/view/layout_mode.h"
#include "host/win32/view/overlay.h"
#include "host/win32/view/window.h"

namespace view {

namespace {

constexpr char kCanvasClass[] = "GaugebenchCanvas";
// Ascending, so that a higher index is a larger picture. The entry 1 must stay at index
// kActualSize (5), and exactly 1, because make_picture compares the factor with 1 to skip
// resizing.
constexpr double kZooms[] = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 1, 1.25, 1.5, 2, 3, 4};
constexpr COLORREF kCanvasColour = RGB(24, 25, 28);

// Windows has an up arrow but no down arrow: this one is the up arrow's mirror image, white
// with a black outline, its hot spot at the tip.
HCURSOR make_down_arrow() {
  constexpr int n = 32;
  auto inside = [](int x, int y) {
    bool shaft = y >= 3 && y <= 19 && x >= 14 && x <= 17;
    // Integer division: row 17 gives half = 8, so columns 7 to 24, and row 29 gives 0, so columns
    // 15 and 16.
    int half = (29 - y) * 2 / 3;  // the head narrows to the tip at row 29
    bool head = y >= 17 && y <= 29 && x >= 15 - half && x <= 16 + half;
    return shaft || head;
  };
  uint8_t and_mask[n * n / 8], xor_mask[n * n / 8];
  // An AND bit of 1 with an XOR bit of 0 leaves the screen as it is, so the cursor starts fully
  // transparent and only the arrow's pixels are changed.
  std::fill(std::begin(and_mask), std::end(and_mask), 0xff);
  std::fill(std::begin(xor_mask), std::end(xor_mask), 0x00);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      bool fill = inside(x, y);
      // A pixel outside the shape with a neighbour inside it, across or down, is outline. The tip
      // is at row 29, so its outline at row 30 still fits the 32 rows.
      bool edge =
          !fill && (inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) || inside(x, y + 1));
      if (!fill && !edge) continue;
      // One bit per pixel, four bytes a row, the leftmost pixel in the high bit: x = 10, y = 2 is
      // byte 8 + 1 = 9, bit 0x20.
      int byte = y * n / 8 + x / 8, bit = 0x80 >> (x % 8);
      and_mask[byte] &= uint8_t(~bit);           // opaque
      if (fill) xor_mask[byte] |= uint8_t(bit);  // white inside, black edge
    }
  return CreateCursor(GetModuleHandleA(nullptr), 15, 29, n, n, and_mask, xor_mask);
}

HFONT small_font() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // A negative height asks for the size of the characters themselves, 11 pixels, without the
  // internal leading.
  metrics.lfMessageFont.lfHeight = -11;
  return CreateFontIndirectA(&metrics.lfMessageFont);
}

// Rounds down, not towards zero: a point half a pixel left of the picture gives -1, which is
// outside, where a plain cast would give column 0.
int floor_div(double a, double b) { return int(std::floor(a / b)); }

// The system cursor of each of the format's cursors (a row of gauge::kCursors); the down arrow,
// which the system lacks, is the canvas's own (null here).
struct SystemCursor {
  int32_t code;
  LPCSTR system;
};
const SystemCursor kSystemCursors[] = {
    {gauge::cursor::kNone, IDC_ARROW},
    {gauge::cursor::kUpArrow, IDC_UPARROW},
    {gauge::cursor::kDownArrow, nullptr},
    {gauge::cursor::kHand, IDC_HAND},
};
// Compares the counts only: a cursor added to gauge::kCursors stops the build until it has a row
// here, but the codes themselves are not compared.
static_assert(std::size(kSystemCursors) == std::size(gauge::kCursors));

// A code outside the format shows the arrow, as over no area.
HCURSOR system_cursor(int32_t code, HCURSOR down_arrow) {
  for (const auto& c : kSystemCursors)
    if (c.code == code) return c.system ? LoadCursor(nullptr, c.system) : down_arrow;
  return LoadCursor(nullptr, IDC_ARROW);
}

}  // namespace

// A top-down 32-bit picture.
BITMAPINFO dib_info(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height puts the top row first in memory, so draw can copy converted_ into the
  // bitmap in one run.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

Canvas::Canvas(Window& frame, HWND parent) : frame_(frame) {
  // A window class is registered once per process, however many canvases are made.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA c{};
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    c.lpfnWndProc = DefWindowProcA;
    c.lpszClassName = kCanvasClass;
    RegisterClassA(&c);
    registered = true;
  }
  small_font_ = small_font();
  down_arrow_ = make_down_arrow();
  canvas_ = CreateWindowExA(0, kCanvasClass, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0,
                            0, 10, 10, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  // The window is created with DefWindowProcA, so messages sent during creation do not reach a
  // half-built object. The pointer is stored before the procedure is replaced, because canvas_proc
  // looks it up on every message.
  SetWindowLongPtrA(canvas_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(canvas_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(canvas_proc));
}

Canvas::~Canvas() {
  if (buffer_dc_) {
    // GDI does not delete a bitmap while it is selected into a DC, so the DC's first bitmap goes
    // back in before the buffer is deleted.
    SelectObject(buffer_dc_, old_bitmap_);
    DeleteDC(buffer_dc_);
    DeleteObject(buffer_);
  }
  DeleteObject(small_font_);
  DestroyCursor(down_arrow_);
}

int Canvas::zoom_count() { return int(std::size(kZooms)); }
double Canvas::zoom_at(int index) { return kZooms[std::clamp(index, 0, zoom_count() - 1)]; }
double Canvas::zoom_factor() const { return kZooms[zoom_index_]; }

// Only records the index, clamped to the table. The caller has to call draw, which sees the new
// index in its key and makes the picture again.
bool Canvas::set_zoom(int index) {
  index = std::clamp(index, 0, zoom_count() - 1);
  if (index == zoom_index_) return false;
  zoom_index_ = index;
  return true;
}

// Shows the arrow until the next hover works out the cursor afresh.
void Canvas::forget_cursor() { cursor_ = gauge::cursor::kNone; }

// ---------------------------------------------------------------------------------------------
// The picture.

// Where a window's top left corner is in the picture, and its pixel's size there: a window is
// drawn stretched to its place on the screen, which may have other proportions than its canvas.
void Canvas::placement(size_t window, double& x, double& y, Scale& scale) const {
  Session& session = frame_.session();
  core::PanelRect r = session.screen_rect(window);
  const host::Panel& panel = session.window(window);
  double z = zoom_factor();
  x = r.x * z;
  y = r.y * z;
  // Example: at zoom 0.5 a panel 200 pixels wide, shown 300 wide on the screen, has a scale of 0.5
  // * 300 / 200 = 0.75 across. The max keeps an empty panel from dividing by zero.
  scale = {z * r.width / std::max(1, panel.width()), z * r.height / std::max(1, panel.height())};
}

void Canvas::placement(double& x, double& y, Scale& scale) const {
  placement(frame_.session().active(), x, y, scale);
}

Scale Canvas::active_scale() const {
  double x, y;
  Scale scale;
  placement(x, y, scale);
  return scale;
}

void Canvas::make_picture() {
  Session& session = frame_.session();
  const double z = zoom_factor();
  const core::Image* screen = &session.window(0).picture();
  if (session.stacking().size() > 1) {
    // screen_ is a member and is refilled by assign, so its storage is reused from one picture to
    // the next. Window 0 is the base, and the others go over it in stacking order, the later ones
    // on top.
    screen_.pixels.assign(screen->pixels.begin(), screen->pixels.end());
    screen_.width = screen->width;
    screen_.height = screen->height;
    for (size_t i : session.stacking()) {
      if (i == 0) continue;
      const core::Image& p = session.window(i).picture();
      core::PanelRect r = session.screen_rect(i);
      if (p.width == r.width && p.height == r.height)
        core::draw_over(screen_, p, r.x, r.y, core::Area{r.x, r.y, r.x + r.width, r.y + r.height});
      else
        core::draw_over(screen_, p, r.x, r.y, r.width, r.height);
    }
    screen = &screen_;
  }
  const core::Image& drawn = *screen;
  // At least one pixel each way, since a DIB section cannot have a zero side: 1 pixel at 0.25
  // rounds to 0 and becomes 1.
  int w = std::max(1, int(std::lround(drawn.width * z)));
  int h = std::max(1, int(std::lround(drawn.height * z)));
  const bool areas = frame_.areas_shown();
  core::Image scratch;
  if (z != 1)
    scratch = core::resize(drawn, w, h);
  else if (areas)
    scratch = drawn;
  // The area marks are drawn into scratch, so the session's own picture and screen_ stay unmarked.
  // At zoom 1 without areas nothing is copied and the source is read directly.
  const core::Image& picture = z != 1 || areas ? scratch : drawn;
  double wx, wy;
  Scale ws;
  placement(wx, wy, ws);
  if (areas) {
    std::vector<core::AreaMark> marks;
    std::vector<core::TipMark> tips;
    host::add_panel_marks(session.panel(), session.area_probes(), ws.x, ws.y, marks, tips);
    // The marks come in the active window's own scaled coordinates, and the picture starts at the
    // main window's corner, so each box moves by the window's offset.
    auto shift = [&](core::PanelRect& b) {
      b.x += int(std::lround(wx));
      b.y += int(std::lround(wy));
    };
    for (auto& m : marks) shift(m.box);
    for (auto& t : tips) shift(t.box);
    core::draw_areas(scratch, marks, tips);
  }
  // The bitmap is replaced only when its size changes; the DC is kept. bits_ points into the
  // bitmap and is valid only as long as buffer_ is.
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
    // The new size is stored before update_scrolling, which reads it to work out the bars.
    buffer_width_ = w;
    buffer_height_ = h;
    update_scrolling();
  }
  // RGBA to the DIB's BGRX.
  converted_.resize(picture.pixels.size());
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    core::Pixel p = picture.pixels[i];
    // Red 0x12, green 0x34, blue 0x56 become 0x00123456, which lies in memory as blue, green, red,
    // 0. The alpha is dropped.
    converted_[i] =
        uint32_t(core::blue(p)) | uint32_t(core::green(p)) << 8 | uint32_t(core::red(p)) << 16;
  }
}

void Canvas::draw() {
  Session& session = frame_.session();
  // Every window shown drawn; the picture is the main window's, copied only when it is zoomed or
  // drawn over, or with pop-ups the screen: the main window and every window shown over it.
  session.render(frame_.lighting());
  // The picture is made again only when a window shown changed or the way it is shown did.
  std::vector<int> key = {zoom_index_, frame_.areas_shown(), int(frame_.lighting()),
                          int(session.active())};
  bool changed = false;
  for (size_t i : session.stacking()) {
    core::PanelRect r = session.screen_rect(i);
    key.insert(key.end(), {int(i), r.x, r.y, r.width, r.height});
    changed = changed || session.window(i).changed();
  }
  // An empty converted_ means that no picture has been made yet, so the first draw always makes
  // one.
  if (changed || key != picture_key_ || converted_.empty()) {
    picture_key_ = key;
    make_picture();
  }
  double wx, wy;
  Scale ws;
  placement(wx, wy, ws);
  // GDI may still hold drawing calls for this bitmap in its batch; they must finish before its
  // memory is written directly.
  GdiFlush();
  // Copied on every draw, even when the picture is unchanged, because this wipes the marks of the
  // draw before. 32-bit rows have no padding, so one run covers the bitmap.
  std::copy(converted_.begin(), converted_.end(), bits_);
  // The marks of each window over it: the faults of all, the rest of the one worked in.
  for (size_t i : session.stacking()) {
    double x, y;
    Scale s;
    placement(i, x, y, s);
    // With the origin at the window's corner, the overlay functions draw in that window's
    // coordinates, starting at 0, 0.
    SetViewportOrgEx(buffer_dc_, int(std::lround(x)), int(std::lround(y)), nullptr);
    draw_faults(buffer_dc_, session, session.window(i), s, small_font_);
  }
  SetViewportOrgEx(buffer_dc_, int(std::lround(wx)), int(std::lround(wy)), nullptr);
  if (session.stacking().size() > 1) {
    // The window worked in, outlined.
    HGDIOBJ old_brush = SelectObject(buffer_dc_, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 220, 255));
    HGDIOBJ old_pen = SelectObject(buffer_dc_, pen);
    // Rectangle leaves out its right and bottom edges, hence the + 1.
    Rectangle(buffer_dc_, 0, 0, LONG(std::lround(session.panel().width() * ws.x)) + 1,
              LONG(std::lround(session.panel().height() * ws.y)) + 1);
    // The pen has to be out of the DC before it can be deleted.
    SelectObject(buffer_dc_, old_pen);
    SelectObject(buffer_dc_, old_brush);
    DeleteObject(pen);
  }
  if (frame_.calibration()) draw_calibration(buffer_dc_, session.panel(), ws, small_font_);
  if (LayoutMode* layout = frame_.layout()) layout->draw(buffer_dc_, ws, small_font_);
  // paint copies from this DC at 0, 0, which would be shifted if the origin stayed at a window's
  // corner.
  SetViewportOrgEx(buffer_dc_, 0, 0, nullptr);
  GdiFlush();
  InvalidateRect(canvas_, nullptr, FALSE);
}

POINT Canvas::origin() const {
  RECT client;
  GetClientRect(canvas_, &client);
  // A smaller picture is centred, a larger one is moved by the scroll position: in 800 pixels a
  // picture 600 wide starts at 100, and one 1000 wide scrolled by 150 starts at -150.
  // update_scrolling keeps the position at 0 when no bar is needed.
  return {std::max(0L, (client.right - buffer_width_) / 2) - scroll_x_,
          std::max(0L, (client.bottom - buffer_height_) / 2) - scroll_y_};
}

POINT Canvas::canvas_point(int x, int y) const {
  POINT o = origin();
  double wx, wy;
  Scale ws;
  placement(wx, wy, ws);
  // Below 100 % several pixels share a point: at scale 0.25 and offset 0, pixels 0 to 3 all give
  // 0, so panel_point need not return the pixel put in here.
  return {LONG(o.x + std::floor(wx + (x + 0.5) * ws.x)),
          LONG(o.y + std::floor(wy + (y + 0.5) * ws.y))};
}

bool Canvas::panel_point(int x, int y, int& px, int& py) const {
  return window_point(frame_.session().active(), x, y, px, py);
}

bool Canvas::window_point(size_t window, int x, int y, int& px, int& py) const {
  POINT o = origin();
  double wx, wy;
  Scale ws;
  placement(window, wx, wy, ws);
  // px and py are set even when the result is false. A drag relies on this: beyond the window's
  // edge it goes on with negative or too large coordinates.
  px = floor_div(x - o.x - wx, ws.x);
  py = floor_div(y - o.y - wy, ws.y);
  host::Panel& panel = frame_.session().window(window);
  return px >= 0 && py >= 0 && px < panel.width() && py < panel.height();
}

std::optional<size_t> Canvas::window_at(int x, int y) const {
  POINT o = origin();
  double z = zoom_factor();
  // Only the zoom is divided out, because the session takes points in the main window's pixels,
  // not in those of a stretched pop-up.
  return frame_.session().window_at(floor_div(x - o.x, z), floor_div(y - o.y, z));
}

void Canvas::update_scrolling() {
  // The bars the picture needs, from the canvas's whole size (a bar shown takes room from the
  // other side), so that the result does not depend on the bars shown now.
  RECT outer;
  GetWindowRect(canvas_, &outer);
  int full_w = outer.right - outer.left, full_h = outer.bottom - outer.top;
  int bar_w = GetSystemMetrics(SM_CXVSCROLL), bar_h = GetSystemMetrics(SM_CYHSCROLL);
  bool horz = buffer_width_ > full_w;
  bool vert = buffer_height_ > full_h - (horz ? bar_h : 0);
  // Each bar can make the other necessary, so both are tested again. With 17-pixel bars, a 990 x
  // 900 picture in 1000 x 800 needs the vertical bar; that leaves 983 across, so the horizontal
  // one is needed too.
  horz = buffer_width_ > full_w - (vert ? bar_w : 0);
  vert = buffer_height_ > full_h - (horz ? bar_h : 0);
  // A page as large as the picture hides the bar.
  auto bar = [&](int which, bool needed, int size, int room, int& pos) {
    int page = needed ? std::max(1, room) : size;
    // The last position shows the picture's end: size 1000 with a page of 400 stops at 600. pos is
    // scroll_x_ or scroll_y_ itself, so a position left too large by a smaller picture is
    // corrected here.
    pos = std::clamp(pos, 0, std::max(0, size - page));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = size - 1;
    info.nPage = UINT(page);
    info.nPos = pos;
    // Showing or hiding a bar changes the client area and sends WM_SIZE, which enters
    // update_scrolling again. That settles because the sizes come from the whole window.
    SetScrollInfo(canvas_, which, &info, TRUE);
  };
  bar(SB_HORZ, horz, buffer_width_, full_w - (vert ? bar_w : 0), scroll_x_);
  bar(SB_VERT, vert, buffer_height_, full_h - (horz ? bar_h : 0), scroll_y_);
}

// Serves both bars, as the left and right codes have the same values as up and down.
void Canvas::scroll(int which, int code) {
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
    // nTrackPos has the full 32 bits, while the position in the message itself has only 16.
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    default: return;
  }
  (which == SB_HORZ ? scroll_x_ : scroll_y_) = pos;
  // The position may be out of range at this point; update_scrolling clamps it and moves the bar's
  // thumb.
  update_scrolling();
  InvalidateRect(canvas_, nullptr, FALSE);
}

void Canvas::paint(HDC dc) {
  RECT client;
  GetClientRect(canvas_, &client);
  POINT o = origin();
  if (buffer_dc_) BitBlt(dc, o.x, o.y, buffer_width_, buffer_height_, buffer_dc_, 0, 0, SRCCOPY);
  HBRUSH background = CreateSolidBrush(kCanvasColour);
  // Only the four strips around the picture are filled, so no pixel is painted twice and nothing
  // flickers. Strips with no extent, as when the picture is larger than the canvas, are skipped.
  // Before the first draw the buffer's size is 0 and the top and bottom strips cover everything.
  RECT parts[] = {{0, 0, client.right, o.y},
                  {0, o.y + buffer_height_, client.right, client.bottom},
                  {0, o.y, o.x, o.y + buffer_height_},
                  {o.x + buffer_width_, o.y, client.right, o.y + buffer_height_}};
  for (const RECT& r : parts)
    if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, background);
  DeleteObject(background);
}

// ---------------------------------------------------------------------------------------------
// The pointer.

void Canvas::hover(int x, int y) {
  int px, py;
  Session& session = frame_.session();
  // With no window under the pointer the active one stands in; if the point is outside that too,
  // the text, tip and cursor are cleared.
  const size_t under = window_at(x, y).value_or(session.active());
  host::Panel& panel = session.window(under);
  const host::PanelItem* item = nullptr;
  std::string text, tip;
  int cursor = gauge::cursor::kNone;
  if (LayoutMode* layout = frame_.layout()) {
    // The layout mode's own line: what is selected, where.
    cursor_ = cursor;
    frame_.set_hover(layout->status(), "");
    return;
  }
  if (window_point(under, x, y, px, py)) {
    double wx, wy;
    Scale z;
    placement(under, wx, wy, z);
    for (const auto& i : panel.items()) {  // a gauge that does not run, by its mark
      RECT box = item_box(i, z);
      // item_box is in scaled pixels, so the panel pixel is scaled the same way before the test.
      // Where marks overlap, the last item in the list wins.
      POINT at{LONG(px * z.x), LONG(py * z.y)};
      if (PtInRect(&box, at) && !session.problem(i).empty()) item = &i;
    }
    if (item) {
      text = item->line.key + ": " + session.problem(*item);
      // Such a gauge is tested for first and its problem shown, so the code below does not ask it
      // for a cursor or a tooltip.
      tip = text;
    } else if (host::PanelItem* live = panel.item_at(px, py)) {
      int gx, gy;
      // Cursor areas are tested in the gauge's own coordinates, not in the panel's.
      panel.gauge_point(*live, px, py, gx, gy);
      cursor = live->instance->mouse.cursor_at(gx, gy);
      tip = live->instance->tooltip;
      text = live->instance->module->name + " (" + std::to_string(gx) + ", " + std::to_string(gy) +
             ")" + (tip.empty() ? "" : ": " + tip);
    } else {
      text = (session.window_count() > 1 ? panel.section() : std::string("panel")) + " (" +
             std::to_string(px) + ", " + std::to_string(py) + ")";
    }
  }
  cursor_ = cursor;
  frame_.set_hover(text, tip);
}

void Canvas::release() {
  if (!dragging_) return;
  // Cleared before anything else: ReleaseCapture sends WM_CAPTURECHANGED, which calls release
  // again, and that second call must end at the test above.
  dragging_ = false;
  if (layout_drag_) {
    if (LayoutMode* layout = frame_.layout()) layout->release();
    frame_.layout_changed();
  } else {
    frame_.gauge_release();
  }
}

LRESULT CALLBACK Canvas::canvas_proc(HWND h, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<Canvas*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  if (self && self->canvas_ == h) return self->on_canvas(message, w, l);
  return DefWindowProcA(h, message, w, l);
}

LRESULT Canvas::on_canvas(UINT message, WPARAM w, LPARAM l) {
  // The signed macros matter: with the mouse captured, points left of or above the canvas are
  // negative. For messages other than the mouse's these values mean nothing and are not used.
  int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      paint(BeginPaint(canvas_, &ps));
      EndPaint(canvas_, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: paint(reinterpret_cast<HDC>(w)); return 0;
    // Claims the background is erased, since paint covers the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      update_scrolling();
      InvalidateRect(canvas_, nullptr, FALSE);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(w)); return 0;
    case WM_MOUSEWHEEL:
      // One line step of 24 pixels per message, whatever the size of the wheel's delta.
      scroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(w) > 0 ? SB_LINEUP : SB_LINEDOWN);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(canvas_);
      // A press in another window shown makes it the one worked in, on top.
      // One that cannot be worked in now takes the press itself: it reaches nothing below it.
      if (auto under = window_at(x, y); under && *under != frame_.session().active())
        if (!frame_.activate_window(*under)) return 0;
      int px, py;
      // Taken after the activation above, so the pixel is in the window that has just become the
      // active one.
      panel_point(x, y, px, py);
      if (LayoutMode* layout = frame_.layout()) {
        layout->press(px, py, active_scale());
        layout_drag_ = true;
        frame_.layout_changed();
      } else if (frame_.session().playing()) {
        frame_.show_notice("a scenario is playing; Esc stops it");
        // Returns without capture and with dragging_ unset, so the moves that follow only hover.
        return 0;
      } else {
        layout_drag_ = false;
        frame_.gauge_press(px, py);
      }
      // The capture brings the moves and the button's release here even when the pointer leaves
      // the canvas.
      SetCapture(canvas_);
      dragging_ = true;
      return 0;
    }
    case WM_MOUSEMOVE: {
      hover(x, y);
      int px, py;
      panel_point(x, y, px, py);
      if (!dragging_) return 0;
      // The drag stays with whoever took the press, and its points stay in the active window's
      // pixels, whichever window hover finds under the pointer.
      if (!layout_drag_) {
        frame_.gauge_move(px, py);
      } else if (LayoutMode* layout = frame_.layout()) {
        layout->move(px, py, GetKeyState(VK_SHIFT) < 0);
        frame_.layout_changed();
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (dragging_) {
        // The drag is ended first; the WM_CAPTURECHANGED that ReleaseCapture causes then finds
        // nothing to do.
        release();
        ReleaseCapture();
      }
      return 0;
    // When something else takes the capture the button's release may never arrive, so the drag
    // ends here.
    case WM_CAPTURECHANGED: release(); return 0;
    case WM_SETCURSOR:
      // Over the scroll bars the default handling chooses the cursor.
      if (LOWORD(l) != HTCLIENT) break;
      if (LayoutMode* layout = frame_.layout()) {
        POINT p;
        // This message carries a hit code and not a position, so the pointer is asked for.
        GetCursorPos(&p);
        ScreenToClient(canvas_, &p);
        int px, py;
        panel_point(p.x, p.y, px, py);
        SetCursor(LoadCursor(nullptr, layout->cursor_at(px, py, active_scale())));
        return TRUE;
      }
      SetCursor(system_cursor(cursor_, down_arrow_));
      // TRUE stops further handling, which would put back the class's arrow.
      return TRUE;
  }
  return DefWindowProcA(canvas_, message, w, l);
}

}  // namespace view
