/*
 * Turns a scenario's timed steps into actions on the workbench. The constructor ties mouse steps
 * to their gauges, so a step without one fails before anything is played. run_frame starts the
 * steps that are due: settings and clicks finish at once, while ramps, holds and drags stay in the
 * active list until their end time. Frames must be played in order from 0, because each call after
 * frame 0 moves the clock by one interval and the step position never goes back.
 */
#include "host/win32/timeline.h"

#include <cmath>

#include "host/core/paths.h"

namespace host {

namespace {

using Kind = core::ScenarioStep::Kind;
constexpr double kSlack = 1e-9;  // frame times are sums of a rounded interval

bool is_mouse(Kind k) { return k == Kind::Click || k == Kind::Hold || k == Kind::Drag; }

// The gauge a mouse step acts on: the first on the panel of the module it names.
GaugeInstance& step_gauge(Panel& panel, const core::ScenarioStep& s, const std::string& where) {
  GaugeInstance* found = nullptr;
  int running = 0;
  for (auto& item : panel.items()) {
    if (!item.instance) continue;
    ++running;
    if (!found && (s.module.empty() || s.module == item.instance->module->name))
      found = item.instance;
  }
  // The count goes on after a match, so an empty name is refused as soon as a second gauge is
  // running.
  if (s.module.empty() && running > 1)
    throw core::InputError(where + "name the module of the gauge");
  if (!found)
    throw core::InputError(where + "no gauge of module \"" + s.module + "\" on the panel");
  return *found;
}

}  // namespace

Timeline::Timeline(Workbench& bench, Panel& panel, const core::Scenario& scenario,
                   const std::string& name)
    : bench_(bench), panel_(panel), scenario_(scenario) {
  for (const auto& s : scenario.steps) {
    std::string where = name + ":" + std::to_string(s.line) + ": ";
    steps_.push_back({&s, is_mouse(s.kind) ? &step_gauge(panel, s, where) : nullptr});
  }
}

// With end 0.29 and rate 100 the product falls just short of 29; the slack lets floor give 29, and
// frame 0 makes it 30 frames.
long Timeline::frames() const {
  return long(std::floor(scenario_.end * scenario_.rate + kSlack)) + 1;
}

void Timeline::start(const Step& s) {
  const auto& p = s.step->path;
  switch (s.step->kind) {
    case Kind::Set: bench_.variables.set(s.step->token, s.step->to); break;
    case Kind::Ramp: active_.push_back(s); break;
    case Kind::Click:
      bench_.press(*s.gauge, p[0].first, p[0].second);
      bench_.release(*s.gauge);
      break;
    case Kind::Hold:
    case Kind::Drag:
      bench_.press(*s.gauge, p[0].first, p[0].second);
      active_.push_back({s.step, s.gauge, p[0]});
      break;
  }
}

void Timeline::run_frame(long i) {
  double t = double(i) * frame_interval();
  if (i > 0) bench_.advance(frame_interval());
  for (; next_ < steps_.size() && steps_[next_].step->time <= t + kSlack; ++next_)
    start(steps_[next_]);
  // Steps started just above are handled in this same pass, so a ramp sets its first value in the
  // frame it begins. In its last frame a ramp still sets its value, and a drag still moves before
  // its button is released.
  std::erase_if(active_, [&](Step& a) {
    bool over = t + kSlack >= a.step->until;
    if (a.step->kind == Kind::Ramp) {
      bench_.variables.set(a.step->token, core::ramp_value(*a.step, t));
      return over;
    }
    if (a.step->kind == Kind::Drag) {
      auto point = core::drag_point(*a.step, t);
      if (point != a.pointer) bench_.move(*a.gauge, point.first, point.second);
      a.pointer = point;
    }
    if (over) bench_.release(*a.gauge);
    return over;
  });
  panel_.frame();
}

core::PanelWindow single_gauge_window(const std::string& module_path, const std::string& gauge) {
  core::PanelWindow single;
  core::PanelGauge line;
  line.key = "gauge";
  line.module = core::file_stem(module_path);
  line.gauge = gauge;
  single.gauges.push_back(line);
  return single;
}

core::PanelWindow scenario_window(const core::Scenario& sc, const std::string& target,
                                  core::PanelConfig& config) {
  if (!sc.panel) return single_gauge_window(target);
  config = core::load_panel_config(target);
  return core::find_window(config, sc.window, target);
}

}  // namespace host
