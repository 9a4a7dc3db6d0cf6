/*
 * Plays a scenario's timed steps against a panel. The constructor pairs each step with its action
 * and, for mouse steps, its gauge; run_frame then starts the steps that are due, continues those
 * under way and runs the panel's frame. Frames must be run in order from 0, because the clock and
 * next_ only move forward.
 */
#include "host/win32/timeline.h"

#include <cmath>

#include "host/core/paths.h"

namespace host {

namespace {

constexpr double kSlack = 1e-9;  // frame times are sums of a rounded interval

// The gauge a mouse step acts on: the first on the panel of the module it names.
GaugeInstance& step_gauge(Panel& panel, const core::ScenarioStep& s, const std::string& where) {
  // The loop goes on after a match because `running` must count every instance for the ambiguity
  // check below.
  GaugeInstance* found = nullptr;
  int running = 0;
  for (auto& item : panel.items()) {
    if (!item.instance) continue;
    ++running;
    if (!found && (s.module.empty() || s.module == item.instance->module->name))
      found = item.instance;
  }
  // An empty module name is accepted only while at most one gauge is running.
  if (s.module.empty() && running > 1)
    throw core::InputError(where + "name the module of the gauge");
  if (!found)
    throw core::InputError(where + "no gauge of module \"" + s.module + "\" on the panel");
  return *found;
}

}  // namespace

// A step's actions on the panel: the variables, and the mouse on its gauge, which moves only
// when the pointer does.
class Timeline::Player final : public core::ScenarioPlayer {
 public:
  // Holds the step by reference, so the pointer position it records outlasts this short-lived
  // player.
  Player(Workbench& bench, Step& step) : bench_(bench), step_(step) {}
  void set(uint32_t token, double value) override { bench_.variables.set(token, value); }
  void press(std::pair<int, int> at) override {
    bench_.press(*step_.gauge, at.first, at.second);
    step_.pointer = at;
  }
  void move(std::pair<int, int> to) override {
    if (to != step_.pointer) bench_.move(*step_.gauge, to.first, to.second);
    step_.pointer = to;
  }
  void release() override { bench_.release(*step_.gauge); }

 private:
  Workbench& bench_;
  Step& step_;
};

Timeline::Timeline(Workbench& bench, Panel& panel, const core::Scenario& scenario,
                   const std::string& name)
    : bench_(bench), panel_(panel), scenario_(scenario) {
  for (const auto& s : scenario.steps) {
    std::string where = name + ":" + std::to_string(s.line) + ": ";
    const core::ScenarioAction& action = core::scenario_action(s.kind);
    steps_.push_back({&s, &action, action.mouse ? &step_gauge(panel, s, where) : nullptr});
  }
}

long Timeline::frames() const {
  // Both ends count: 2 seconds at 10 frames a second is 21 frames. The slack saves a product just
  // under a whole number: 0.29 * 100 comes out below 29 and would lose a frame.
  return long(std::floor(scenario_.end * scenario_.rate + kSlack)) + 1;
}

void Timeline::run_frame(long i) {
  double t = double(i) * frame_interval();
  if (i > 0) bench_.advance(frame_interval());
  for (; next_ < steps_.size() && steps_[next_].step->time <= t + kSlack; ++next_) {
    // start works on this copy, so a pointer set by a press goes with it into active_.
    Step s = steps_[next_];
    Player player(bench_, s);
    if (s.action->start(*s.step, player)) active_.push_back(s);
  }
  std::erase_if(active_, [&](Step& a) {
    // A step at its end still gets one last during call, with `over` true, before it is erased.
    bool over = t + kSlack >= a.step->until;
    Player player(bench_, a);
    a.action->during(*a.step, t, over, player);
    return over;
  });
  // Last, so that the panel's frame sees this frame's variables and mouse actions.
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
  // Here target is a panel file; without a panel it is the module's path and config stays
  // untouched.
  config = core::load_panel_config(target);
  return core::find_window(config, sc.window, target);
}

}  // namespace host
