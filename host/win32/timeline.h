// Playing a scenario's timeline against a running panel, one frame at a time.
#pragma once

#include <string>
#include <vector>

#include "host/core/scenario.h"
#include "host/win32/panel.h"

namespace host {

class Timeline {
 public:
  // Finds the gauge of every mouse step on the panel; throws core::InputError naming the line
  // of a step whose module is not there. The scenario must outlive the timeline.
  Timeline(Workbench& bench, Panel& panel, const core::Scenario& scenario, const std::string& name);

  double frame_interval() const { return 1.0 / scenario_.rate; }
  long frames() const;  // from time 0 to the scenario's end
  // Frame i: the clock moved on (with the repeats of held buttons), the steps due applied,
  // ramps and drags moved on, then one frame of the panel.
  void run_frame(long i);

 private:
  struct Step {
    const core::ScenarioStep* step;
    const core::ScenarioAction* action;
    GaugeInstance* gauge;           // mouse steps
    std::pair<int, int> pointer{};  // the mouse's last point: it moves only when this changes
  };
  class Player;

  Workbench& bench_;
  Panel& panel_;
  const core::Scenario& scenario_;
  std::vector<Step> steps_;
  std::vector<Step> active_;  // ramps, holds and drags under way
  size_t next_ = 0;
};

// A window holding one gauge of a module file (its first when `gauge` is empty), as the
// module's own gauges folder provides it.
core::PanelWindow single_gauge_window(const std::string& module_path,
                                      const std::string& gauge = "");

// The panel a scenario runs on: its panel file's window, or a window holding its one gauge.
core::PanelWindow scenario_window(const core::Scenario& scenario, const std::string& target,
                                  core::PanelConfig& config);

}  // namespace host
