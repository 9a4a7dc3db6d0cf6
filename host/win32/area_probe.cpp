/*
 * Finds out what each mouse area of a gauge does by pressing it in a separate workbench and noting
 * the events sent, then turns the results into labelled marks. probe_areas() gathers the events,
 * area_label() words them, and add_marks() scales the areas from the gauge's natural size to its
 * place; add_panel_marks() does so for a whole panel. The live workbench gives up the panel
 * services until probe_areas() ends.
 */
#include "host/win32/area_probe.h"

#include <algorithm>
#include <cmath>

#include "host/core/events.h"
#include "host/win32/services.h"

namespace host {

namespace {

// A point of the area that the dispatch gives to it: its middle, else the first of its pixels
// that no earlier area covers.
std::optional<std::pair<int, int>> point_of(const core::MouseDispatch& mouse, size_t i) {
  const auto& a = mouse.areas()[i];
  int cx = a.x + a.width / 2, cy = a.y + a.height / 2;
  if (mouse.area_at(cx, cy) == i) return {{cx, cy}};
  for (int y = a.y; y < a.y + a.height; ++y)
    for (int x = a.x; x < a.x + a.width; ++x)
      if (mouse.area_at(x, y) == i) return {{x, y}};
  return std::nullopt;
}

}  // namespace

std::vector<AreaProbe> probe_areas(const std::string& module_path, const std::string& gauge,
                                   Workbench& live) {
  std::vector<AreaProbe> out;
  // The panel services serve one workbench at a time: the live one lends them to the probe's
  // own workbench for as long as it lives, and takes them back however the probe ends.
  struct Lend {
    Workbench& live;
    explicit Lend(Workbench& w) : live(w) { release_services(&live); }
    ~Lend() { claim_services(&live); }
  } lend{live};
  {
    // This block ends before `lend` does, so the probe's workbench is gone when the live one
    // claims the services again.
    Workbench bench;
    bench.variables = live.variables;
    bench.response_model = false;  // the probe's presses move nothing
    GaugeInstance& g = bench.create(bench.load(module_path), gauge);
    bench.start(g);
    bench.frame(g);
    const auto& areas = g.mouse.areas();
    // A fault ends the loop after the probe under way is added, so the result can be shorter than
    // the list of areas.
    for (size_t i = 0; i < areas.size() && !g.faulted(); ++i) {
      AreaProbe p{areas[i], {}};
      auto at = point_of(g.mouse, i);
      if (!at) {
        p.covered_by = int(*g.mouse.area_at(areas[i].x, areas[i].y));
        out.push_back(p);
        continue;
      }
      // Events left from the start, the first frame or the area before would otherwise be put down
      // to this one.
      bench.events.clear();
      bench.press(g, at->first, at->second);
      if (gauge::repeats_while_held(areas[i].flags)) bench.advance(core::kRepeatInterval);
      bench.release(g);
      for (const auto& e : bench.events)
        if (std::find(p.events.begin(), p.events.end(), e.id) == p.events.end())
          p.events.push_back(e.id);
      out.push_back(p);
    }
  }
  return out;
}

std::string area_label(const AreaProbe& p) {
  std::string events;
  for (uint32_t id : p.events) {
    const char* name = core::known_event_name(id);
    events += (events.empty() ? "" : " + ") + std::to_string(id) + " " +
              (name ? name : "unknown event");
  }
  // Areas count from 0 in the code and from 1 in the label, so index 0 reads "under area 1".
  if (p.covered_by >= 0)
    events = "under area " + std::to_string(p.covered_by + 1);
  else if (events.empty())
    events = "no key event";
  std::string kinds = core::describe_area(p.area);
  kinds = kinds.substr(kinds.find(')') + 2);  // "(x, y, w, h) drag": what it answers
  return events + ", " + kinds + ", " + core::cursor_name(p.area.cursor);
}

void add_marks(const std::vector<AreaProbe>& probes, const std::string& tooltip,
               core::PanelRect place, int natural_width, int natural_height,
               std::vector<core::AreaMark>& areas, std::vector<core::TipMark>& tips) {
  if (natural_width <= 0 || natural_height <= 0) return;
  double sx = double(place.width) / natural_width, sy = double(place.height) / natural_height;
  auto x_at = [&](int x) { return place.x + int(std::lround(x * sx)); };
  auto y_at = [&](int y) { return place.y + int(std::lround(y * sy)); };
  for (const auto& p : probes) {
    const auto& a = p.area;
    int x0 = x_at(a.x), y0 = y_at(a.y);
    // Both edges are rounded, not the width, so neighbours still meet: at a scale of 1.5, an area
    // from 1 to 2 becomes 2 to 3, and the next starts at 3. One pixel is the least size.
    core::PanelRect box{x0, y0, std::max(1, x_at(a.x + a.width) - x0),
                        std::max(1, y_at(a.y + a.height) - y0)};
    areas.push_back({box, a.flags, area_label(p)});
  }
  if (!tooltip.empty()) tips.push_back({place, tooltip});
}

void add_panel_marks(const Panel& panel, const std::vector<std::vector<AreaProbe>>& probes,
                     double zoom_x, double zoom_y, std::vector<core::AreaMark>& areas,
                     std::vector<core::TipMark>& tips) {
  const auto& items = panel.items();
  for (size_t i = 0; i < items.size() && i < probes.size(); ++i) {
    const PanelItem& item = items[i];
    // Probes go with items by index, so an item without an instance still uses up its place in
    // `probes`.
    if (!item.instance) continue;
    auto at = [](int v, double zoom) { return int(std::lround(v * zoom)); };
    core::PanelRect place{at(item.rect.x, zoom_x), at(item.rect.y, zoom_y),
                          at(item.rect.x + item.rect.width, zoom_x) - at(item.rect.x, zoom_x),
                          at(item.rect.y + item.rect.height, zoom_y) - at(item.rect.y, zoom_y)};
    // The place is already zoomed, so the scale that add_marks() works out from it covers both the
    // item's own stretch and the zoom.
    add_marks(probes[i], item.instance->tooltip, place, item.natural_width, item.natural_height,
              areas, tips);
  }
}

}  // namespace host
