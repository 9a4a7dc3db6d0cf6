// The mouse group: every Child area's callback called at its box's corners and centre, once for
// each action its flags declare (click, drag, repeat), the way the dispatch calls it, with the
// response model off. A call that crashes fails. A click or a repeat sends one key event; a
// drag sends at most one, and may send none at a point where the value would not change, but
// one that sends nothing anywhere in its box does nothing. An area reaching past the gauge's
// background cannot be pressed there.
#include "host/core/mouse.h"
#include "host/win32/check/rig.h"
#include "host/win32/scene.h"

namespace host::check {

namespace {

using namespace gauge::mouse_flags;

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
  std::string out = "(";
  return out.append(std::to_string(p.x - a.x))
      .append(", ")
      .append(std::to_string(p.y - a.y))
      .append(")");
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
  if (gauge::repeats_while_held(flag)) bench.advance(core::kRepeatInterval);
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

// The areas of one gauge called, on an instance started anew after each crash.
class MouseRun : public GaugeRun {
 public:
  using GaugeRun::GaugeRun;

  int areas = 0, calls = 0;

  void run() {
    const auto size = gauge_size(*g_);
    const std::vector<core::MouseAreaInfo> boxes = g_->mouse.areas();
    for (size_t i = 0; g_ && i < boxes.size(); ++i) {
      const core::MouseAreaInfo& a = boxes[i];
      ++areas;
      const std::string where =
          gauge_ + ", area " + std::to_string(i + 1) + " " + core::describe_area(a);
      if (a.width <= 0 || a.height <= 0) {
        group_.warn(where, "its box is empty: it can never be pressed");
        continue;
      }
      if (size &&
          (a.x < 0 || a.y < 0 || a.x + a.width > size->first || a.y + a.height > size->second)) {
        const bool outside =
            a.x >= size->first || a.y >= size->second || a.x + a.width <= 0 || a.y + a.height <= 0;
        group_.warn(where, std::string(outside ? "lies outside" : "reaches past the edge of") +
                               " the gauge, whose background is " + std::to_string(size->first) +
                               " x " + std::to_string(size->second) +
                               " pixels: the simulator calls it only inside the gauge");
      }
      for (const auto& action : gauge::kMouseActions)
        if (g_ && (a.flags & action.flag))
          act_at_points(i, a, action.flag, where + ": called for a " + action.call);
    }
    if (!g_)
      group_.fail(gauge_,
                  "after the crash a new instance faults at its start, so the areas "
                  "stop here: " +
                      fault_);
  }

 private:
  void act_at_points(size_t i, const core::MouseAreaInfo& a, uint32_t flag,
                     const std::string& call) {
    std::vector<std::string> none;                             // the points
    std::vector<std::pair<std::string, std::string>> several;  // and what they sent
    const auto points = points_of(a);
    for (Point p : points) {
      const auto events = act(rig_.bench, *g_, i, flag, p);
      ++calls;
      if (g_->faulted()) {
        group_.fail(call + " at " + point_text(a, p), g_->fault);
        restart();
        return;
      }
      if (events.empty()) none.push_back(point_text(a, p));
      if (events.size() > 1) several.push_back({point_text(a, p), events_text(events)});
    }
    const bool everywhere = none.size() == points.size();
    if (!several.empty()) {
      bool alike = several.size() == points.size();  // then said once
      std::string sent;
      for (const auto& [point, events] : several) {
        alike = alike && events == several[0].second;
        sent += (sent.empty() ? "at " : "; ") + point + ": " + events;
      }
      if (alike) sent = "at its corners and centre: " + several[0].second;
      group_.warn(call,
                  "sends more than one key event in one call, where a mouse callback "
                  "sends one: " +
                      sent);
    }
    // A drag may send nothing where its value would not change, but not everywhere.
    if (!none.empty() && (flag != kLeftDrag || everywhere)) {
      std::string at = "at its corners and centre";
      if (!everywhere) {
        at = "at ";
        for (size_t n = 0; n < none.size(); ++n) at += (n ? ", " : "") + none[n];
      }
      group_.warn(call, "sends no key event, where a mouse callback sends one: " + at);
    }
  }
};

}  // namespace

Group check_mouse(const std::string& path, const Settings& settings) {
  Group g{"mouse"};
  Rig rig(path, settings);
  int areas = 0, calls = 0;
  if (!run_each_gauge<MouseRun>(rig, g, [&](const MouseRun& run) {
        areas += run.areas;
        calls += run.calls;
      }))
    return g;
  if (g.verdict == Verdict::Pass)
    g.reason = areas == 0 ? "no mouse area to call"
               : areas == 1
                   ? "1 area called at its corners and centre for each action it declares: " +
                         std::to_string(calls) + " calls"
                   : std::to_string(areas) +
                         " areas called at their corners and centre for each action they "
                         "declare: " +
                         std::to_string(calls) + " calls";
  return g;
}

}  // namespace host::check
