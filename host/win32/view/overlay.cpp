#include "host/win32/view/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/core/render.h"

namespace view {

namespace {

constexpr COLORREF kPivotColour = RGB(255, 64, 255);
constexpr COLORREF kSpokeColour = RGB(0, 200, 255);
constexpr COLORREF kNowColour = RGB(60, 255, 90);
// The points and values of a gauge's first, second and third needle: needles that share a
// pivot (a main needle and a marker) stay apart.
constexpr COLORREF kPointColours[] = {RGB(255, 230, 0), RGB(255, 150, 40), RGB(150, 200, 255)};
constexpr COLORREF kFaultColour = RGB(235, 40, 40);
constexpr int kNoSizeBox = 96;  // the mark of a gauge that never had a size

// Gauge pixel (x, y) of an item, in picture pixels: the centre of the gauge pixel.
POINT picture_point(const host::PanelItem& item, double x, double y, Scale zoom) {
  double px = item.rect.x + (x + 0.5) * item.rect.width / item.natural_width;
  double py = item.rect.y + (y + 0.5) * item.rect.height / item.natural_height;
  return {LONG(std::lround(px * zoom.x)), LONG(std::lround(py * zoom.y))};
}

void circle(HDC dc, POINT c, int r) { Ellipse(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1); }

// A value label of a calibration point, placed once every needle is drawn.
struct Label {
  std::string text;
  COLORREF colour;
  POINT point;    // the calibration point, in picture pixels
  double ux, uy;  // the way out from the pivot, a unit vector
  int depth;      // how early it is placed: see row_depths
  int needle;     // the needle's place among its gauge's needles
  RECT room;      // where it may go: about its gauge, so that it is not taken for another's
};

// How early each row's label is placed: 0 for a needle's first and last rows, 1 for its middle
// row, 2 for the middles of the halves and so on, so that the labels that fit spread over the
// whole scale.
std::vector<int> row_depths(size_t rows) {
  std::vector<int> depth(rows, 0);
  auto split = [&](auto& self, size_t low, size_t high, int d) -> void {
    if (high - low < 2) return;
    size_t middle = (low + high) / 2;
    depth[middle] = d;
    self(self, low, middle, d + 1);
    self(self, middle, high, d + 1);
  };
  if (rows > 2) split(split, 0, rows - 1, 1);
  return depth;
}

constexpr int kLabelGap = 5;     // between a point and its label
constexpr int kLabelTries = 4;   // places along the way out, each beyond the one before
constexpr int kLabelReach = 12;  // how far beyond its gauge a label may go

// Each label beside its point on the way out from the pivot, or further out where another label
// is there already; one that finds no free place about its gauge is left out.
std::vector<RECT> place_labels(HDC dc, std::vector<Label> labels, RECT picture) {
  std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.needle < b.needle;
  });
  std::vector<RECT> placed;
  auto fits = [&](const RECT& box, RECT room) {
    RECT within;
    IntersectRect(&room, &room, &picture);
    if (!IntersectRect(&within, &box, &room) || !EqualRect(&within, &box)) return false;
    RECT apart = box, both;
    InflateRect(&apart, 1, 1);
    return std::none_of(placed.begin(), placed.end(),
                        [&](const RECT& r) { return IntersectRect(&both, &apart, &r); });
  };
  SetBkColor(dc, RGB(16, 16, 20));
  SetBkMode(dc, OPAQUE);
  for (const Label& l : labels) {
    SIZE size;
    int n = int(l.text.size());
    GetTextExtentPoint32A(dc, l.text.c_str(), n, &size);
    // Half the box's length along the way out: the boxes of one way follow one another on it.
    double half = std::abs(l.ux) * size.cx / 2.0 + std::abs(l.uy) * size.cy / 2.0;
    for (int k = 0; k < kLabelTries; ++k) {
      double d = kLabelGap + half + k * (2 * half + 2);
      LONG x = std::lround(l.point.x + l.ux * d - size.cx / 2.0);
      LONG y = std::lround(l.point.y + l.uy * d - size.cy / 2.0);
      RECT box{x, y, x + size.cx, y + size.cy};
      if (!fits(box, l.room)) continue;
      SetTextColor(dc, l.colour);
      TextOutA(dc, x, y, l.text.c_str(), n);
      placed.push_back(box);
      break;
    }
  }
  return placed;
}

void draw_needle(HDC dc, const host::PanelItem& item, const host::ElementState& state, int index,
                 Scale zoom, std::vector<Label>& labels) {
  COLORREF colour = kPointColours[index % std::size(kPointColours)];
  // A needle turns about its position on the gauge.
  const gauge::Point pivot = state.element->position;
  const std::vector<gauge::Mark> rows = host::calibration_marks(state.element);
  POINT p = picture_point(item, pivot.x, pivot.y, zoom);
  double reach = 0;
  {
    Pen spoke(dc, PS_DOT, 1, kSpokeColour);
    SetBkMode(dc, TRANSPARENT);
    for (const auto& row : rows) {
      POINT q = picture_point(item, row.x, row.y, zoom);
      MoveToEx(dc, p.x, p.y, nullptr);
      LineTo(dc, q.x, q.y);
      reach = std::max(reach, std::hypot(row.x - pivot.x, row.y - pivot.y));
    }
  }
  double angle = gauge::needle_angle(rows, pivot, state.results.value);
  if (std::isfinite(angle) && reach > 0) {
    Pen now(dc, PS_SOLID, 2, kNowColour);
    POINT end = picture_point(item, pivot.x + std::cos(angle) * reach * 1.1,
                              pivot.y + std::sin(angle) * reach * 1.1, zoom);
    MoveToEx(dc, p.x, p.y, nullptr);
    LineTo(dc, end.x, end.y);
  }
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  {
    Pen point(dc, PS_SOLID, 2, colour);
    for (const auto& row : rows) circle(dc, picture_point(item, row.x, row.y, zoom), 3);
  }
  {
    Pen pen(dc, PS_SOLID, 2, kPivotColour);
    circle(dc, p, 5);
    MoveToEx(dc, p.x - 8, p.y, nullptr);
    LineTo(dc, p.x + 9, p.y);
    MoveToEx(dc, p.x, p.y - 8, nullptr);
    LineTo(dc, p.x, p.y + 9);
  }
  SelectObject(dc, old_brush);
  std::vector<int> depth = row_depths(rows.size());
  RECT room = item_box(item, zoom);
  InflateRect(&room, kLabelReach, kLabelReach);
  for (size_t r = 0; r < rows.size(); ++r) {
    POINT q = picture_point(item, rows[r].x, rows[r].y, zoom);
    double dx = q.x - p.x, dy = q.y - p.y, d = std::hypot(dx, dy);
    if (d > 0)
      dx /= d, dy /= d;
    else
      dx = 0, dy = -1;  // a point on the pivot: its label above it
    char text[32];
    std::snprintf(text, sizeof text, "%g", rows[r].value);
    labels.push_back({text, colour, q, dx, dy, depth[r], index, room});
  }
}

}  // namespace

RECT item_box(const host::PanelItem& item, Scale zoom) {
  const auto& r = item.rect;
  int w = r.width > 0 ? r.width : item.line.width.value_or(kNoSizeBox);
  int h = r.height > 0 ? r.height : item.line.height.value_or(w);
  auto at = [](double v, double z) { return LONG(std::lround(v * z)); };
  return {at(r.x, zoom.x), at(r.y, zoom.y), at(r.x + w, zoom.x), at(r.y + h, zoom.y)};
}

std::vector<RECT> draw_calibration(HDC dc, host::Panel& panel, Scale zoom, HFONT font) {
  HGDIOBJ old_font = SelectObject(dc, font);
  std::vector<Label> labels;
  for (const auto& item : panel.items()) {
    if (!item.instance || item.instance->faulted() || item.natural_width <= 0 ||
        item.natural_height <= 0)
      continue;
    int index = 0;
    for (const auto& state : item.instance->elements)
      if (gauge::draw_of(state.element->kind) == gauge::Draw::Turned)
        draw_needle(dc, item, state, index++, zoom, labels);
  }
  // The labels over every needle's marks, and over one another nowhere.
  RECT picture{0, 0, LONG(std::lround(panel.width() * zoom.x)),
               LONG(std::lround(panel.height() * zoom.y))};
  std::vector<RECT> placed = place_labels(dc, std::move(labels), picture);
  SelectObject(dc, old_font);
  return placed;
}

void draw_faults(HDC dc, const Session& session, host::Panel& panel, Scale zoom, HFONT font) {
  HGDIOBJ old_font = SelectObject(dc, font);
  HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, kFaultColour);
  for (const auto& item : panel.items()) {
    // A line not read is drawn by the panel itself, outlined with why.
    if (session.problem(item).empty() || !item.unread.empty()) continue;
    RECT box = item_box(item, zoom);
    SetBkMode(dc, TRANSPARENT);
    FillRect(dc, &box, hatch);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    {
      Pen frame(dc, PS_SOLID | PS_INSIDEFRAME, 3, kFaultColour);
      Rectangle(dc, box.left, box.top, box.right, box.bottom);
    }
    SelectObject(dc, old_brush);
    // The line's key and what is wrong, inside the mark; the error itself is on the status
    // line, in the log and in the tooltip.
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, kFaultColour);
    SetBkMode(dc, OPAQUE);
    RECT inside{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    const std::string lines[] = {item.line.key, item.instance ? "faulted" : "not running"};
    for (int i = 0; i < 2; ++i)
      ExtTextOutA(dc, inside.left, inside.top + i * metrics.tmHeight, ETO_CLIPPED, &inside,
                  lines[i].c_str(), UINT(lines[i].size()), nullptr);
  }
  DeleteObject(hatch);
  SelectObject(dc, old_font);
}

}  // namespace view
