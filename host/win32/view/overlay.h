// What the window draws over the panel's picture: the calibration overlay (every needle's pivot
// and calibration points with their values, and where it points now) and the marks of the
// gauges that do not run.
#pragma once

#include <windows.h>

#include <vector>

#include "host/win32/view/session.h"

namespace view {

// The picture is the panel at `zoom` picture pixels per panel pixel.
std::vector<RECT> draw_calibration(HDC dc, host::Panel& panel, double zoom, HFONT font);
void draw_faults(HDC dc, const Session& session, host::Panel& panel, double zoom, HFONT font);

// Where an item's rectangle lies in the picture: its place, or a small box where it has no size.
RECT item_box(const host::PanelItem& item, double zoom);

}  // namespace view
