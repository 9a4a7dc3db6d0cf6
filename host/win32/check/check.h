// gaugebench check: a module examined in six groups before it ships, each ending PASS, WARN or
// FAIL with what it found. The file and its records are read before anything of the module
// runs; the pictures are decoded from its resources; then instances are run through their life,
// their value callbacks fed values that break arithmetic, and their mouse areas pressed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/core/check_report.h"

namespace host::check {

using core::Finding;
using core::Group;
using core::ModuleReport;
using core::Verdict;

// What a workbench error says without the module's path in front, which the report has given.
std::string without_path(const std::string& path, const std::string& message);

struct Settings {
  bool quick = false;  // 100 lifecycles instead of 1000
  // The folder holding the GaugeSound.dll that the lifecycle makes present and absent; empty for
  // the program's own folder (the workbench's silent library).
  std::string sound_folder;
  // The variables files given with --vars, declared again in each group's process (which reads
  // the one beside the module itself).
  std::vector<std::string> vars;
};

// The groups. Each takes the module file's path; whatever a faulty module does within the
// process (crash, hang, refuse to load) is a finding of the group, not an exception.

// The file as the system loader and the simulator see it: a 32-bit Windows DLL, its two exports
// by their plain names, its imports (system DLLs only), its version resource, module id and
// version.
Group check_file(const std::string& path);
// Every record reachable from the exports, before anything of the module is called. A failure
// here stops the check of the module: what follows would run faulty records.
Group check_records(const std::string& path);
// Every bitmap the elements name, their masks, sizes and placement.
Group check_pictures(const std::string& path);
// Instances through their life, alone, interleaved and many times over, with the sound library
// present and absent.
Group check_lifecycle(const std::string& path, const Settings& settings);
// Every value callback fed the values that break arithmetic, in every binding slot.
Group check_values(const std::string& path, const Settings& settings);
// Every mouse area's callback at its box's corners and centre, with each flag it declares.
Group check_mouse(const std::string& path, const Settings& settings);

// The groups in the order they run: a failure of one that stops the rest leaves the groups
// after it not run, as they would run what it found faulty.
struct GroupSpec {
  const char* name;
  Group (*run)(const std::string& path, const Settings& settings);
  bool stops;
};
extern const GroupSpec kGroups[6];

// How a group is run for check_module: here, in this process, or in a process of its own.
using GroupRunner =
    std::function<Group(const GroupSpec&, const std::string& path, const Settings& settings)>;
// The group here; whatever stops it otherwise than through the module (the machine out of
// memory, a second workbench in the process) is a failure of that group alone.
Group run_here(const GroupSpec& group, const std::string& path, const Settings& settings);

// The groups in order, each by `run`. `done`, when given, hears of each group as it ends.
ModuleReport check_module(const std::string& path, const Settings& settings,
                          const std::function<void(const Group&)>& done = {},
                          const GroupRunner& run = run_here);

}  // namespace host::check
