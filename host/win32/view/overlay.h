// What the window draws over the panel's picture: the calibration overlay (every needle's pivot
// and calibration points with their values, and where it points now) and the marks of the
// gauges that do not run.
#pragma once

#include <windows.h>

#include <vector>

#include "host/win32/view/session.h"

namespace view {

// Picture pixels per panel pixel, across and down: a pop-up whose window_size has other
// proportions than its canvas is drawn stretched unevenly.
struct Scale {
  double x = 1, y = 1;
  Scale(double both = 1) : x(both), y(both) {}
  Scale(double across, double down) : x(across), y(down) {}
};

// The picture is the panel at `zoom` picture pixels per panel pixel.
std::vector<RECT> draw_calibration(HDC dc, host::Panel& panel, Scale zoom, HFONT font);
void draw_faults(HDC dc, const Session& session, host::Panel& panel, Scale zoom, HFONT font);

// A pen selected into a device context for as long as it lives.
struct Pen {
  HDC dc;
  HGDIOBJ old;
  HPEN pen;
  Pen(HDC d, int style, int width, COLORREF colour) : dc(d), pen(CreatePen(style, width, colour)) {
    old = SelectObject(dc, pen);
  }
  ~Pen() {
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
};

// Where an item's rectangle lies in the picture: its place, or a small box where it has no size.
RECT item_box(const host::PanelItem& item, Scale zoom);

}  // namespace view
