// What each mouse area of a gauge sends, found the way `gaugebench click` finds it: on a
// workbench of its own, a fresh instance of the gauge is pressed inside each area (and held
// through a repeat), with the response model off; and the overlay's marks made from that.
#pragma once

#include <string>
#include <vector>

#include "host/core/area_overlay.h"
#include "host/core/mouse.h"
#include "host/win32/panel.h"
#include "host/win32/workbench.h"

namespace host {

struct AreaProbe {
  core::MouseAreaInfo area;
  std::vector<uint32_t> events;  // the key events a press sent, in order, each once
  int covered_by = -1;           // an earlier area that hides all of it, else -1
};

// The areas of the module's gauge (its first when `gauge` is empty), in list order, on the
// variables of `live`. The panel services go back to `live` afterwards: there is one receiver
// of them in a process. Throws ModuleError when the module cannot be loaded or started.
std::vector<AreaProbe> probe_areas(const std::string& module_path, const std::string& gauge,
                                   Workbench& live);

// "65820 throttle 1 set, drag, hand": the events, what the area answers and its cursor.
std::string area_label(const AreaProbe& probe);

// The marks of a gauge whose natural_width x natural_height pixels are drawn at `place`, in
// the picture's pixels: one per area, and its tooltip, if it has one.
void add_marks(const std::vector<AreaProbe>& probes, const std::string& tooltip,
               core::PanelRect place, int natural_width, int natural_height,
               std::vector<core::AreaMark>& areas, std::vector<core::TipMark>& tips);

// A panel's marks at `zoom_x` picture pixels a panel pixel across and `zoom_y` down; `probes`
// per item, empty for an item that does not run.
void add_panel_marks(const Panel& panel, const std::vector<std::vector<AreaProbe>>& probes,
                     double zoom_x, double zoom_y, std::vector<core::AreaMark>& areas,
                     std::vector<core::TipMark>& tips);

}  // namespace host
