// What the running groups of the check share: the module loaded on a workbench of their own,
// the sound library in their hands, and a time limit on every module call.
#pragma once

#include <string>

#include "host/win32/check/check.h"
#include "host/win32/module_call.h"
#include "host/win32/sound_library.h"
#include "host/win32/workbench.h"

namespace host::check {

// "NaN", "+infinity", "-1e+300", "5e-324": a value as a report gives it.
std::string number(double v);

class Session {
 public:
  // Loads the module; the sound library held unless the settings' folder lacks it.
  Session(const std::string& path, const Settings& settings);

  SoundLibrary sound;
  CallTimeLimit limit{kCallLimitMs};
  Workbench bench;
  Module* module = nullptr;  // null when it did not load
  // Why it did not load: empty, or the loader's or the records' verdict (the earlier groups
  // report it), or a fault of its init routine.
  std::string problem;
  bool init_faulted = false;

  // A started instance of the gauge, after a first frame; null, with `fault` set, when it
  // faults at its start.
  GaugeInstance* start(const gauge::GaugeHeader& gauge, std::string& fault);
  void restart(GaugeInstance*& g, const gauge::GaugeHeader& gauge, std::string& fault);

  // The group's NotRun when the module did not load or its init routine faults; true then.
  bool not_runnable(Group& group) const;
};

}  // namespace host::check
