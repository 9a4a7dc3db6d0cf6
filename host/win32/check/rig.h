// What the running groups of the check share: the module loaded on a workbench of their own,
// the sound library in their hands, a time limit on every module call, calls that must leave
// the process's settings as they found them, and the threads the module starts; and the loop
// over its gauges, each on an instance of its own, that the values and mouse groups share.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/win32/check/check.h"
#include "host/win32/module_call.h"
#include "host/win32/sound_library.h"
#include "host/win32/workbench.h"

namespace host::check {

// "NaN", "+infinity", "-1e+300", "5e-324": a value as a report gives it.
std::string number(double v);

class Rig {
 public:
  // Loads the module; the sound library held unless the settings' folder lacks it.
  Rig(const std::string& path, const Settings& settings);
  // A module whose threads still run is left in memory as the workbench lets it go, so that
  // they do not take the process down with them.
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

 private:
  std::set<unsigned long> before_load_, after_init_;  // the process's threads then

 public:
  SoundLibrary sound;
  CallTimeLimit limit{kCallLimitMs};

 private:
  std::optional<StrictCalls> strict_;  // once the module has loaded as the workbench loads it

 public:
  Workbench bench;
  Module* module = nullptr;  // null when it did not load
  // Why it did not load: empty, or the loader's or the records' verdict (the earlier groups
  // report it), or a fault of its life: its DllMain or init routine.
  std::string problem;
  bool life_faulted = false;

  // A started instance of the gauge, after a first frame; null, with `fault` set, when it
  // faults at its start.
  GaugeInstance* start(const gauge::GaugeHeader& gauge, std::string& fault);
  void restart(GaugeInstance*& g, const gauge::GaugeHeader& gauge, std::string& fault);

  // The group's NotRun when the module did not load or faults as it does; true then.
  bool not_runnable(Group& group) const;

  // The threads started in the module's code since its init routine ran that still run, each
  // described: "a thread started at ZB_Quen_Throt+0x1234".
  std::vector<std::string> threads_left() const;
};

// One gauge of the module on an instance of its own, for a group's calls; a group's run of a
// gauge derives from it and has a run().
class GaugeRun {
 public:
  GaugeRun(Rig& rig, const gauge::GaugeHeader& header, Group& group);
  ~GaugeRun();
  GaugeRun(const GaugeRun&) = delete;
  GaugeRun& operator=(const GaugeRun&) = delete;

  bool started() const { return g_ != nullptr; }

 protected:
  void restart() { rig_.restart(g_, header_, fault_); }  // after a fault

  Rig& rig_;
  const gauge::GaugeHeader& header_;
  Group& group_;
  const std::string gauge_;  // "gauge ZB_Quen_Throt"
  GaugeInstance* g_ = nullptr;
  std::string fault_;  // of the last start
};

// Each gauge of the module run by a Run (a GaugeRun), `tally` told of each that started;
// false, with the group not run, when the module cannot run or no gauge starts.
template <typename Run, typename Tally>
bool run_each_gauge(Rig& rig, Group& group, Tally tally) {
  if (rig.not_runnable(group)) return false;
  int started = 0;
  for (const gauge::GaugeHeader* header : rig.module->gauges) {
    Run run(rig, *header, group);
    if (!run.started()) continue;
    ++started;
    run.run();
    tally(run);
  }
  if (started == 0) group.not_run("not run: the gauge faults at its start; see lifecycle");
  return started > 0;
}

}  // namespace host::check
