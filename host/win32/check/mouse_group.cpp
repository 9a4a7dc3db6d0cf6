// The mouse group: every Child area's callback called at its box's corners and centre, once for
// each action its flags declare (click, drag, repeat), the way the dispatch calls it, with the
// response model off. A call that crashes fails. A click or a repeat sends one key event; a
// drag sends at most one, and may send none at a point where the value would not change, but
// one that sends nothing anywhere in its box does nothing. An area reaching past the gauge's
// background cannot be pressed there.
#include <map>

#include "host/core/mouse.h"
#include "host/win32/check/session.h"
#include "host/win32/scene.h"

namespace host::check {

namespace {

using namespace gauge::mouse_flags;

constexpr std::pair<uint32_t, const char*> kActions[] = {
    {kLeftClick, "left-button click"}, {kLeftDrag, "left-button drag"}, {kRepeat, "repeat"}};

struct Point {
  int x, y;  // gauge pixels
};

// The box's corners and centre.
std::vector<Point> points_of(const core::MouseAreaInfo& a) {
  const int right = a.x + a.width - 1, bottom = a.y + a.height - 1;
  return {{a.x, a.y},
          {right, a.y},
          {a.x, bottom},
          {right, bottom},
          {a.x + a.width / 2, a.y + a.height / 2}};
}

std::string point_text(const core::MouseAreaInfo& a, Point p) {
  return "(" + std::to_string(p.x - a.x) + ", " + std::to_string(p.y - a.y) + ")";
}

// The area's callback once for `flag` at gauge pixel `p`, as the dispatch calls it: through a
// dispatch that holds only this area, with only this flag, so that nothing earlier in the list
// covers the point. Returns the key events it sent.
std::vector<core::KeyEvent> act(Workbench& bench, GaugeInstance& g, size_t area, uint32_t flag,
                                Point p) {
  std::vector<core::MouseAreaInfo> areas = g.mouse.areas();
  for (size_t i = 0; i < areas.size(); ++i) {
    if (i != area) areas[i].width = areas[i].height = 0;
    areas[i].flags = i == area ? flag : 0;
  }
  const core::MouseDispatch real = g.mouse;
  g.mouse = core::MouseDispatch(areas);
  bench.events.clear();
  bench.press(g, p.x, p.y);
  if (flag == kRepeat) bench.advance(core::kRepeatInterval);
  bench.release(g);
  g.mouse = real;
  return bench.events;
}

// The background's size, or nothing when its bitmap cannot be had (the pictures group says so).
std::optional<std::pair<int, int>> gauge_size(const GaugeInstance& g) {
  try {
    PictureCache pictures;
    const gauge::ElementHeader* root = g.header->root[0];
    auto picture = pictures.get(*g.module, root->bitmap_id,
                                root->image_flags & gauge::image_flags::kTransparent,
                                "element 1 (StaticImage)");
    return std::pair{picture->width(), picture->height()};
  } catch (const std::exception&) { return std::nullopt; }
}

std::string events_text(const std::vector<core::KeyEvent>& events) {
  std::string out;
  for (const auto& e : events)
    out += (out.empty() ? "" : ", ") + std::to_string(e.id) + " (" + std::to_string(e.value) + ")";
  return out;
}

}  // namespace

Group check_mouse(const std::string& path, const Settings& settings) {
  Group g{"mouse"};
  try {
    Session s(path, settings);
    if (s.not_runnable(g)) return g;
    int started = 0, areas = 0, calls = 0;
    for (const gauge::GaugeHeader* header : s.module->gauges) {
      std::string fault;
      GaugeInstance* gi = s.start(*header, fault);
      if (!gi) continue;
      ++started;
      const auto size = gauge_size(*gi);
      const std::vector<core::MouseAreaInfo> boxes = gi->mouse.areas();
      for (size_t i = 0; gi && i < boxes.size(); ++i) {
        const core::MouseAreaInfo& a = boxes[i];
        ++areas;
        const std::string where = std::string("gauge ") + header->name + ", area " +
                                  std::to_string(i + 1) + " " + core::describe_area(a);
        if (a.width <= 0 || a.height <= 0) {
          g.warn(where, "its box is empty: it can never be pressed");
          continue;
        }
        if (size &&
            (a.x < 0 || a.y < 0 || a.x + a.width > size->first || a.y + a.height > size->second)) {
          const bool outside = a.x >= size->first || a.y >= size->second || a.x + a.width <= 0 ||
                               a.y + a.height <= 0;
          g.warn(where, std::string(outside ? "lies outside" : "reaches past the edge of") +
                            " the gauge, whose background is " + std::to_string(size->first) +
                            " x " + std::to_string(size->second) +
                            " pixels: the simulator calls it only inside the gauge");
        }
        for (auto [flag, action] : kActions) {
          if (!(a.flags & flag)) continue;
          const std::string call = where + ": called for a " + action;
          std::vector<std::string> none;                             // the points
          std::vector<std::pair<std::string, std::string>> several;  // and what they sent
          const auto points = points_of(a);
          for (Point p : points) {
            const auto events = act(s.bench, *gi, i, flag, p);
            ++calls;
            if (gi->faulted()) {
              g.fail(call + " at " + point_text(a, p), gi->fault);
              s.restart(gi, *header, fault);
              break;
            }
            if (events.empty()) none.push_back(point_text(a, p));
            if (events.size() > 1) several.push_back({point_text(a, p), events_text(events)});
          }
          if (!gi) break;
          auto at = [&](const std::vector<std::string>& list) {
            std::string out;
            for (const auto& p : list) out += (out.empty() ? "at " : ", ") + p;
            return out;
          };
          if (!several.empty()) {
            bool alike = several.size() == points.size();  // then said once
            std::string sent;
            for (const auto& [point, events] : several) {
              alike = alike && events == several[0].second;
              sent += (sent.empty() ? "at " : "; ") + point + ": " + events;
            }
            if (alike) sent = "at its corners and centre: " + several[0].second;
            g.warn(call,
                   "sends more than one key event in one call, where a mouse callback "
                   "sends one: " +
                       sent);
          }
          // A drag may send nothing where its value would not change, but not everywhere.
          if (!none.empty() && (flag != kLeftDrag || none.size() == points.size()))
            g.warn(call,
                   std::string("sends no key event, where a mouse callback sends one: ") +
                       (none.size() == points.size() ? "at its corners and centre" : at(none)));
        }
      }
      if (!gi) {
        g.fail(std::string("gauge ") + header->name,
               "after a crash a new instance faults at its start: " + fault);
        continue;
      }
      s.bench.destroy(*gi);
    }
    if (started == 0) {
      g.not_run("not run: the gauge faults at its start; see lifecycle");
      return g;
    }
    if (g.verdict == Verdict::Pass)
      g.reason = areas == 0 ? "no mouse area to call"
                            : std::to_string(areas) + (areas == 1 ? " area" : " areas") +
                                  " called at their corners and centre for each action "
                                  "they declare: " +
                                  std::to_string(calls) + " calls";
  } catch (const std::exception& e) { g.fail("", std::string("the check stopped: ") + e.what()); }
  return g;
}

}  // namespace host::check
