// Scenarios: a timeline of variable changes and mouse actions played against a gauge or a whole
// panel at a fixed frame rate.
//
//   # a take-off
//   panel ../panel.cfg              the target: "panel FILE [WINDOW]" or "gauge FILE.gau"
//   rate 18                         frames per second (default: the simulator's panel rate)
//   state cruise.state              variables from a state file, before the first frame
//   set flaps_position 4096         a variable before the first frame (or NAME=VALUE)
//   at 1.5 set gear_extension 0     a variable at a time; nan and inf are values too
//   at 2 ramp throttle1_position 0 16384 until 6    a linear change between two times
//   at 3 click ZB_Quen_APv2 50 50   a left-button click at gauge pixels of a module's gauge
//   at 4 hold ZB_Quen_RMI 126 115 for 2             the button held for a while
//   at 5 drag ZB_Quen_Throt 80 330 80 100 for 1.5   a drag along a path of two or more points
//   end 12                          the time of the last frame (default: a second after the last
//   action)
//
// Times are seconds, in order; "#" starts a comment; paths are relative to the scenario file
// unless absolute; a name with spaces or "#" goes in double quotes. A gauge line names a module
// (.gau), a panel line anything else.
// On a single gauge the module name of mouse actions may be left out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/catalogue.h"

namespace core {

struct ScenarioStep {
  enum class Kind { Set, Ramp, Click, Hold, Drag };
  int line = 0;
  Kind kind = Kind::Set;
  double time = 0;
  double until = 0;                       // Ramp: end time; Hold, Drag: release time
  uint32_t token = 0;                     // Set, Ramp
  double from = 0, to = 0;                // Set: to; Ramp: from and to
  std::string module;                     // mouse actions: whose gauge (empty: the only one)
  std::vector<std::pair<int, int>> path;  // mouse actions: the point, or a drag's path
  bool timed = true;                      // false: a "set" line, before the first frame
};

struct Scenario {
  std::string target;   // file of the panel or gauge, relative to the scenario or absolute
  int target_line = 0;  // the line naming it, for messages about that file
  bool panel = false;
  std::string window;  // panel: the window section or title; empty: the first
  double rate = kPanelRate;
  std::vector<std::string> states;
  std::vector<ScenarioStep> steps;  // the "set" lines first, at time 0; then in time order
  double end = 0;
};

// What a scenario's steps act on as it plays: the variables, and the left button on the gauge
// of a mouse step, at the gauge's pixels.
class ScenarioPlayer {
 public:
  virtual void set(uint32_t token, double value) = 0;
  virtual void press(std::pair<int, int> at) = 0;
  virtual void move(std::pair<int, int> to) = 0;
  virtual void release() = 0;

 protected:
  ~ScenarioPlayer() = default;
};

struct ScenarioLine;  // a line of a scenario file as it is read

// An action of an "at" line: its word, what reads the rest of its line and what writes it, and
// what it does as the scenario plays. One row for each ScenarioStep::Kind, in its order.
struct ScenarioAction {
  ScenarioStep::Kind kind;
  const char* word;
  bool mouse;  // acts on a gauge, of the module the step names
  void (*read)(ScenarioLine& line, ScenarioStep& step);
  std::string (*write)(const ScenarioStep& step);  // the words after the action's own
  // At the step's time. Returns whether the step goes on until its `until`: then `during`
  // runs at each frame from this one on, with `over` at its last.
  bool (*start)(const ScenarioStep& step, ScenarioPlayer& player);
  void (*during)(const ScenarioStep& step, double t, bool over, ScenarioPlayer& player);
};
const ScenarioAction& scenario_action(ScenarioStep::Kind kind);

// The scenario as its file says it, each command's lines in the order a file gives them (the
// target, the rate, the states, the "set" lines, the timed steps, the end): what parse_scenario
// reads back as the same scenario. Values with 17 digits, which read back the same; times to
// the microsecond.
std::string scenario_text(const Scenario& scenario);
// A time or duration as scenario_text writes it: at most six decimals, no trailing zeros.
std::string scenario_decimal(double seconds);

// Throws InputError "NAME:LINE: ..." for unknown commands, variables, malformed numbers and
// times out of order. Times, rates, durations and a ramp's ends are finite; a set value may be
// nan or an infinity, as a simulator may hand a gauge. The target line is read first, wherever
// it stands, and handed to `on_target` before the other lines: the variables of its modules'
// variables files are known to them.
Scenario parse_scenario(std::string_view text, const std::string& name,
                        const std::function<void(const Scenario&)>& on_target = {});
// A file larger than this is refused, with its size, before it is read.
inline constexpr size_t kMaxScenarioBytes = size_t(16) << 20;
Scenario load_scenario(const std::string& path,
                       const std::function<void(const Scenario&)>& on_target = {});
// The file a scenario at `scenario_path` names (its target, a state file): beside it, or
// where an absolute path says.
std::string scenario_file(const std::string& scenario_path, const std::string& file);

// The value of a ramp at time t: `from` until it starts, `to` after it ends, linear between.
double ramp_value(const ScenarioStep& ramp, double t);
// Where a drag's pointer is at time t, along its path at constant speed per segment.
std::pair<int, int> drag_point(const ScenarioStep& drag, double t);

}  // namespace core
