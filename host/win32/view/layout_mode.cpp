/*
 * Edits live in two places that are kept in step: doc_, which holds the file's text and the undo
 * steps, and the items of the running panel. A drag changes the running side first and release()
 * hands the result to doc_ as one edit; the keys, add(), undo() and redo() change doc_ first.
 * edited() then ends each of them: sync() makes the panel follow doc_, and the recovery text is
 * kept or dropped. item_ids_ ties the two together, so after sync() index i means the same gauge
 * in the panel, in item_ids_ and in doc_.
 */
#include "host/win32/view/layout_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/core/paths.h"
#include "host/core/text.h"
#include "host/win32/scene.h"
#include "host/win32/view/overlay.h"

namespace view {

namespace {

constexpr COLORREF kSelected = RGB(0, 220, 255);
constexpr COLORREF kOutline = RGB(150, 150, 160);
constexpr COLORREF kGuide = RGB(255, 70, 200);
constexpr COLORREF kGap = RGB(255, 230, 60);

// The edges are rounded, not the size, so that rectangles that touch on the panel touch on the
// canvas. At zoom 1.5 an item at x 3, 3 wide, runs from 5 to 9, and its neighbour at x 6 starts at
// 9.
RECT on_canvas(core::PanelRect r, Scale zoom) {
  auto at = [](double v, double z) { return LONG(std::lround(v * z)); };
  return {at(r.x, zoom.x), at(r.y, zoom.y), at(r.x + r.width, zoom.x), at(r.y + r.height, zoom.y)};
}

// Where an item is: its rectangle, or the box of its mark when it has no size.
core::PanelRect box_of(const host::PanelItem& item) {
  RECT b = item_box(item, 1);
  return {int(b.left), int(b.top), int(b.right - b.left), int(b.bottom - b.top)};
}

}  // namespace

// file_ is declared before doc_ in the class, so its text is there when doc_ is built from it.
LayoutMode::LayoutMode(Session& session, std::string path)
    : session_(session),
      file_(std::move(path)),
      doc_(file_.text(), session.panel().section(), file_.path()) {
  // From here item i is paired with the document's gauge i, which needs equal counts.
  if (doc_.size() != session_.panel().items().size())
    throw core::InputError(file_.path() +
                           " has changed since the window opened it: open it again to "
                           "lay it out");
  item_ids_ = doc_.ids();
  // Comes before sync(), which places the window by the document's window_place().
  doc_.start_at(session_.moved_place(session_.active()));
  sync();
}

LayoutMode::~LayoutMode() { file_.drop_recovery(); }

// To be called after every change of doc_. Text equal to the file's drops the recovery, so undoing
// all the edits leaves none behind.
void LayoutMode::edited() {
  sync();
  if (std::string text = to_write(); text != file_.text())
    file_.keep_recovery(text);
  else
    file_.drop_recovery();
}

// The selection is held as an id because indexes shift: with ids 1, 2, 3 and 3 selected, removing
// 1 moves the selected item from index 2 to 1. An index from here holds only until the next
// sync().
std::optional<size_t> LayoutMode::index_of(int id) const {
  auto it = std::find(item_ids_.begin(), item_ids_.end(), id);
  if (id == 0 || it == item_ids_.end()) return std::nullopt;
  return size_t(it - item_ids_.begin());
}

std::optional<size_t> LayoutMode::selected() const { return index_of(selected_); }

// Case is ignored and the first match is taken. Without a match the old selection stays.
bool LayoutMode::select(const std::string& key) {
  const auto& items = session_.panel().items();
  for (size_t i = 0; i < items.size(); ++i)
    if (_stricmp(items[i].line.key.c_str(), key.c_str()) == 0) {
      selected_ = item_ids_[i];
      return true;
    }
  return false;
}

// Items whose id is still in the document keep their running instance; only the others are erased
// or made. With items 1, 2, 3 and a document of 1, 3, 4, the first pass erases index 1 and the
// second inserts 4 at index 2.
void LayoutMode::sync() {
  host::Panel& panel = session_.panel();
  std::vector<int> ids = doc_.ids();
  std::vector<core::PanelGauge> gauges = doc_.gauges();
  // Backwards, so that an erased item shifts only those already looked at.
  for (size_t i = item_ids_.size(); i-- > 0;)
    if (std::find(ids.begin(), ids.end(), item_ids_[i]) == ids.end()) {
      panel.erase(i);
      item_ids_.erase(item_ids_.begin() + long(i));
    }
  // The document keeps its gauges' order: what is left is in it, in order.
  for (size_t j = 0; j < ids.size(); ++j)
    if (j >= item_ids_.size() || item_ids_[j] != ids[j]) {
      host::PanelItem& item = panel.insert(j, gauges[j]);
      if (item.instance) host::settle(session_.bench(), *item.instance);
      item_ids_.insert(item_ids_.begin() + long(j), ids[j]);
    }
  // The two passes above made the indexes agree, so gauges[j] is the line of item j. Every line is
  // copied, since an edit may have changed a place, a size or a key.
  for (size_t j = 0; j < ids.size(); ++j) {
    host::PanelItem& item = panel.items()[j];
    // Must come before the new line is copied in, while the item still has its old key to compare.
    if (!item.instance && item.line.key != gauges[j].key) item.drawn->shown = false;  // renumbered
    item.line = gauges[j];
    panel.place(item);
  }
  // What the simulator would read of the file as it is now: a line numbered after a gap runs
  // only once the gap is gone (an edit undone that made it).
  core::PanelConfig now = core::parse_panel_config(doc_.text(), file_.path());
  for (const auto& w : now.windows)
    if (_stricmp(w.section.c_str(), panel.section().c_str()) == 0) {
      panel.read_up_to(w.gauge_stop);
      break;
    }
  // An undone add, for one, takes the selected gauge away.
  if (!index_of(selected_)) selected_ = 0;
  session_.place_window(session_.active(), doc_.window_place());  // a move undone or redone
}

// The item itself is left out, or it would line up with its own edges.
std::vector<core::PanelRect> LayoutMode::others(size_t index) const {
  std::vector<core::PanelRect> out;
  const auto& items = session_.panel().items();
  for (size_t i = 0; i < items.size(); ++i)
    if (i != index) out.push_back(box_of(items[i]));
  return out;
}

// Corners count clockwise from the top left, 0 to 3, and cursor_at() relies on that order. Where
// the handles of a tiny gauge overlap, the lowest number wins.
std::optional<int> LayoutMode::corner_at(int x, int y, Scale zoom) const {
  auto s = selected();
  if (!s) return std::nullopt;
  core::PanelRect r = box_of(session_.panel().items()[*s]);
  // The reach is fixed on the canvas, 5.5 pixels either way, and turned into panel pixels: at zoom
  // 2 it is 2.75, so a pointer 2 pixels off still grabs the corner and one 3 off does not.
  double reach_x = (kHandle / 2.0 + 2) / zoom.x, reach_y = (kHandle / 2.0 + 2) / zoom.y;
  const std::pair<int, int> corners[] = {
      {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  for (int c = 0; c < 4; ++c)
    if (std::abs(x - corners[c].first) <= reach_x && std::abs(y - corners[c].second) <= reach_y)
      return c;
  return std::nullopt;
}

// The handles are tried before the gauges because they stick out of the box and may lie over a
// neighbour, which would otherwise take the press.
void LayoutMode::press(int x, int y, Scale zoom) {
  zoom_ = zoom;
  dragged_ = false;
  guide_x_ = guide_y_ = std::nullopt;
  start_x_ = x;
  start_y_ = y;
  if (auto c = corner_at(x, y, zoom)) {
    drag_ = Drag::Resize;
    corner_ = *c;
    // corner_at() gives a corner only when something is selected, so selected() has a value here.
    start_ = box_of(session_.panel().items()[*selected()]);
    return;
  }
  // The topmost gauge under the pointer, as the panel draws them.
  const auto& items = session_.panel().items();
  selected_ = 0;
  drag_ = Drag::None;
  // Items later in the list are drawn over earlier ones, hence the backward search. The right and
  // bottom edges are outside: an item at x 10, 20 wide, takes 10 to 29.
  for (size_t i = items.size(); i-- > 0;) {
    core::PanelRect r = box_of(items[i]);
    if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) {
      selected_ = item_ids_[i];
      drag_ = Drag::Move;
      start_ = r;
      break;
    }
  }
  // Window 0 is not dragged by its ground: there a press beside the gauges only clears the
  // selection.
  if (drag_ == Drag::None && session_.active() != 0) drag_ = Drag::Window;
}

// A move leaves the line's width and height alone, so a line that gives no size does not gain one.
// doc_ knows nothing of this until release().
void LayoutMode::apply(size_t index, core::PanelRect r) {
  host::PanelItem& item = session_.panel().items()[index];
  item.line.x = r.x;
  item.line.y = r.y;
  if (drag_ == Drag::Resize) {
    item.line.width = r.width;
    item.line.height = r.height;
  }
  session_.panel().place(item);
}

// A gauge's place is worked out each time from start_ and the whole way from the press, not from
// the last step, so rounding and snapping never add up.
void LayoutMode::move(int x, int y, bool free_proportions) {
  if (drag_ == Drag::Window) {
    // The window follows the pointer: the point grabbed stays under it.
    core::PanelRect r = session_.screen_rect(session_.active());
    auto on_screen = [](int v, int screen, int panel) {
      return int(std::lround(v * double(screen) / std::max(1, panel)));
    };
    // Panel pixels become screen pixels: 10 of them in a panel 400 wide shown 600 wide are 15.
    // Since the window moves along, the next pointer position is again measured against the same
    // grabbed point.
    int dx = on_screen(x - start_x_, r.width, session_.panel().width()),
        dy = on_screen(y - start_y_, r.height, session_.panel().height());
    if (dx || dy) session_.move_window(session_.active(), dx, dy);
    dragged_ = dragged_ || dx || dy;
    return;
  }
  auto s = selected();
  if (!s || drag_ == Drag::None) return;
  int dx = x - start_x_, dy = y - start_y_;
  // A click that does not move must not become an edit. Once a drag has begun, coming back to the
  // start is applied like any other place.
  if (!dragged_ && dx == 0 && dy == 0) return;
  dragged_ = true;
  if (drag_ == Drag::Move) {
    core::PanelRect r{start_.x + dx, start_.y + dy, start_.width, start_.height};
    // Snapped no farther than kSnapReach canvas pixels either way.
    int reach = std::max(1, int(std::lround(kSnapReach / std::max(zoom_.x, zoom_.y))));
    // The larger zoom sets the reach: at zoom 2 it is 3 panel pixels, and far zoomed in it is
    // still 1.
    core::SnapResult snapped = core::snap_move(r, others(*s), grid_ ? kGrid : 0, reach);
    guide_x_ = snapped.guide_x;
    guide_y_ = snapped.guide_y;
    apply(*s, snapped.rect);
  } else {
    const host::PanelItem& item = session_.panel().items()[*s];
    // The natural size gives the proportions to keep, 200 x 100 making 2.0. A ratio of 0 leaves
    // them free, as does a gauge without a natural height, which could not be divided by.
    double ratio = free_proportions || item.natural_height <= 0
                       ? 0
                       : double(item.natural_width) / item.natural_height;
    apply(*s, core::resize_by_corner(start_, corner_, dx, dy, ratio));
  }
}

// The dragged line must reach doc_ before edited(), because sync() copies the document's lines
// over the items and would put the gauge back. A mere click changes nothing in doc_.
void LayoutMode::release() {
  auto s = selected();
  if (s && dragged_ && drag_ != Drag::Window) doc_.change(*s, session_.panel().items()[*s].line);
  if (dragged_ && drag_ == Drag::Window) doc_.move_window(session_.moved_place(session_.active()));
  drag_ = Drag::None;
  dragged_ = false;
  guide_x_ = guide_y_ = std::nullopt;
  edited();
}

// Arrows and Delete count as taken even with nothing selected. Esc is taken only when it clears a
// selection; otherwise false leaves it to the caller.
bool LayoutMode::key(UINT k, bool shift) {
  auto s = selected();
  int step = shift ? 10 : 1;
  int dx = k == VK_LEFT ? -step : k == VK_RIGHT ? step : 0;
  int dy = k == VK_UP ? -step : k == VK_DOWN ? step : 0;
  if (dx || dy) {
    if (!s) return true;
    // Starts from the document's line, not the running item, so each key press is one change of
    // its own.
    core::PanelGauge g = doc_.gauges()[*s];
    g.x = std::clamp(g.x + dx, -core::kMaxCoordinate, core::kMaxCoordinate);
    g.y = std::clamp(g.y + dy, -core::kMaxCoordinate, core::kMaxCoordinate);
    doc_.change(*s, g);
    edited();
    return true;
  }
  if (k == VK_DELETE) {
    if (!s) return true;
    // Copied before the removal, since the notice names the line after it is gone. A refused
    // removal arrives as an InputError, and its reason goes into the notice.
    const std::string key = doc_.gauges()[*s].key;
    try {
      std::string renumbered = doc_.remove(*s);
      session_.notice = "removed " + key + (renumbered.empty() ? "" : "; " + renumbered);
    } catch (const core::InputError& e) { session_.notice = key + " is kept: " + e.what(); }
    edited();
    return true;
  }
  if (k == VK_ESCAPE && selected_) {
    selected_ = 0;
    return true;
  }
  return false;
}

void LayoutMode::add(const std::string& module, const std::string& gauge, int x, int y) {
  core::PanelGauge g;
  g.module = module;
  g.gauge = gauge;
  g.x = x;
  g.y = y;
  // The next free key: a line's key names it in messages before the file is written.
  std::vector<std::string> keys;
  for (const auto& e : doc_.gauges()) keys.push_back(e.key);
  g.key = core::next_gauge_key(keys);
  doc_.insert(doc_.size(), g);
  edited();
  // The line went in at the end, so its id is the last one, but only once edited() has brought
  // item_ids_ up to date.
  selected_ = item_ids_.back();
}

bool LayoutMode::undo() {
  bool done = doc_.undo();
  edited();
  return done;
}

// As with undo(), edited() runs even if there was nothing to do. A gauge that comes back is made
// and settled anew by sync().
bool LayoutMode::redo() {
  bool done = doc_.redo();
  edited();
  return done;
}

void LayoutMode::restore(const std::string& text) {
  doc_.adopt(text);
  // And the window's place, where the edits had moved it.
  auto place_in = [&](std::string_view t) -> core::PanelDocument::Place {
    for (const auto& w : core::parse_panel_config(t, file_.path()).windows)
      if (_stricmp(w.section.c_str(), session_.panel().section().c_str()) == 0) return w.window_pos;
    return std::nullopt;
  };
  // A place equal to the file's is no move. One that differs is set as an edit, and place_in_file_
  // makes the next save write it even if the file has no window_pos= line.
  if (auto place = place_in(text); place && place != place_in(file_.text())) {
    doc_.move_window(place);
    place_in_file_ = true;
  }
  edited();
}

void LayoutMode::reload() {
  // Taken only when it has the window shown: else the edits and what they refer to stay.
  std::string text = file_.read_again();
  // Built while `text` is still whole, and before file_ or doc_ changes: if it throws, both are as
  // they were.
  core::PanelDocument fresh(text, session_.panel().section(), file_.path());
  file_.reloaded(std::move(text));
  // Every gauge made again from the file as it is now.
  for (size_t i = item_ids_.size(); i-- > 0;) session_.panel().erase(i);
  // With no ids left, sync() finds every gauge of the new document missing and inserts it.
  item_ids_.clear();
  selected_ = 0;
  doc_ = std::move(fresh);
  edited();
}

// The one source for saving, for the recovery text and for modified(), so the three cannot
// disagree on what counts as an edit.
std::string LayoutMode::to_write() const {
  // A moved window's place goes into its window_pos= line, or into a new one where asked. The
  // document's text has the window where the file had it: a move undone after a save writes
  // that back.
  const auto& place = doc_.window_place();
  std::string text = doc_.text();
  if (writes_place())
    text =
        core::set_window_pos(text, session_.panel().section(), place->first, place->second, true);
  return text;
}

// Without a place it is false, which is what lets to_write() use `place` unchecked.
bool LayoutMode::writes_place() const {
  return doc_.window_place() && (place_in_file_ || session_.add_window_pos ||
                                 session_.window_setup(session_.active()).window_pos_line > 0);
}

PanelFile::Result LayoutMode::save(bool overwrite) {
  const auto place = doc_.window_place();
  std::string text = to_write();
  // Asked before the write, so that the message tells what this very write did.
  const bool place_written = writes_place();
  PanelFile::Result result = file_.write(text, overwrite);
  // A write that did not succeed leaves the edits, their undo steps and the recovery text alone.
  if (result.outcome != PanelFile::Outcome::Saved) return result;
  doc_.saved();
  edited();  // the lines' numbers and the keys of new lines; no recovery left
  if (place_written) {
    // Later saves go on writing the place, even if add_window_pos is turned off meanwhile.
    place_in_file_ = true;
    result.message += "; the window's place is window_pos=" +
                      core::printf_text("%.3f,%.3f", place->first, place->second);
  } else if (place) {
    result.message += "; the window's new place is not written: " +
                      core::section_label(session_.panel().section()) +
                      " has no window_pos= (Windows menu: Write moved windows' places)";
  }
  return result;
}

void LayoutMode::draw(HDC dc, Scale zoom, HFONT font) const {
  const auto& items = session_.panel().items();
  // The null brush makes Rectangle draw outlines only, so the panel stays visible inside them.
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  RECT picture = on_canvas({0, 0, session_.panel().width(), session_.panel().height()}, zoom);
  // Dots closer than 5 canvas pixels are left out: the grid shows at zoom 0.5 but not at 0.4.
  if (grid_ && kGrid * std::min(zoom.x, zoom.y) >= 5) {
    for (int y = 0; y < session_.panel().height(); y += kGrid)
      for (int x = 0; x < session_.panel().width(); x += kGrid)
        SetPixel(dc, int(std::lround(x * zoom.x)), int(std::lround(y * zoom.y)), kOutline);
  }
  {
    Pen pen(dc, PS_DOT, 1, kOutline);
    for (const auto& item : items) {
      RECT r = on_canvas(box_of(item), zoom);
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
  }
  auto s = selected();
  if (s) {
    core::PanelRect box = box_of(items[*s]);
    RECT r = on_canvas(box, zoom);
    {
      Pen pen(dc, PS_SOLID, 2, kSelected);
      // Rectangle stops one pixel short on the right and at the bottom; the added 1 brings the
      // frame through the corner points.
      Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    }
    HBRUSH handle = CreateSolidBrush(kSelected);
    const POINT corners[] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (POINT c : corners) {
      // From 3 before the corner to 4 after it, the end not filled: 7 pixels centred on the
      // corner.
      RECT h{c.x - kHandle / 2, c.y - kHandle / 2, c.x + kHandle / 2 + 1, c.y + kHandle / 2 + 1};
      FillRect(dc, &h, handle);
    }
    DeleteObject(handle);
    if (dragged_) {
      {
        Pen pen(dc, PS_DASH, 1, kGuide);
        if (guide_x_) {
          LONG gx = LONG(std::lround(*guide_x_ * zoom.x));
          MoveToEx(dc, gx, picture.top, nullptr);
          LineTo(dc, gx, picture.bottom);
        }
        if (guide_y_) {
          LONG gy = LONG(std::lround(*guide_y_ * zoom.y));
          MoveToEx(dc, picture.left, gy, nullptr);
          LineTo(dc, picture.right, gy);
        }
      }
      // The gaps to the neighbours, each a line from the edge with its length in panel pixels.
      core::Gaps gaps = core::gaps_to_neighbours(box, others(*s));
      Pen pen(dc, PS_SOLID, 1, kGap);
      SetTextColor(dc, kGap);
      SetBkColor(dc, RGB(16, 16, 20));
      SetBkMode(dc, OPAQUE);
      LONG mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
      auto gap = [&](std::optional<int> g, int dx, int dy) {
        if (!g) return;
        LONG x0 = dx < 0   ? r.left
                  : dx > 0 ? r.right
                           : mx,
             y0 = dy < 0   ? r.top
                  : dy > 0 ? r.bottom
                           : my;
        LONG length = LONG(std::lround(*g * (dx ? zoom.x : zoom.y)));
        LONG x1 = x0 + dx * length, y1 = y0 + dy * length;
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        std::string text = std::to_string(*g);
        TextOutA(dc, (x0 + x1) / 2 + (dy ? 3 : -6), (y0 + y1) / 2 + (dx ? -14 : -6), text.c_str(),
                 int(text.size()));
      };
      gap(gaps.left, -1, 0);
      gap(gaps.right, 1, 0);
      gap(gaps.above, 0, -1);
      gap(gaps.below, 0, 1);
    }
  }
  SelectObject(dc, old_font);
  SelectObject(dc, old_brush);
}

LPCSTR LayoutMode::cursor_at(int x, int y, Scale zoom) const {
  // Even corners, top left and bottom right, lie on one diagonal and odd ones on the other.
  // Handles are tried before gauges as in press(), so the cursor shows what a press would grab.
  if (auto c = corner_at(x, y, zoom)) return *c % 2 == 0 ? IDC_SIZENWSE : IDC_SIZENESW;
  for (const auto& item : session_.panel().items()) {
    core::PanelRect r = box_of(item);
    if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return IDC_SIZEALL;
  }
  return session_.active() != 0 ? IDC_SIZEALL : IDC_ARROW;  // a pop-up is moved by its ground
}

std::string LayoutMode::status() const {
  std::string out;
  if (auto s = selected()) {
    const host::PanelItem& item = session_.panel().items()[*s];
    core::PanelRect r = box_of(item);
    // The place and size first, so that a long name never pushes them out of sight.
    auto cut = [](const std::string& name) {
      // 37 characters and the three dots make 40, the longest name left whole.
      return name.size() > 40 ? name.substr(0, 37) + "..." : name;
    };
    // A line number of 0 marks a gauge added since the last save, which has no line in the file
    // yet.
    out = core::printf_text("%s at %d, %d, %d x %d", cut(item.line.key).c_str(), r.x, r.y, r.width,
                            r.height) +
          " (" + (item.line.line > 0 ? "line " + std::to_string(item.line.line) : "new line") +
          "): " + cut(item.line.module);
  } else {
    out = "layout: click a gauge; drag it, or a corner to resize (Shift: free proportions)";
  }
  if (grid_) out += " | grid " + std::to_string(kGrid);
  if (modified()) out += " | not saved";
  return out;
}

}  // namespace view
