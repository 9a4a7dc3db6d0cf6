/*
 * Runs a module through the table of groups in order and gathers their results. check_module hands
 * each group to the given runner; once a group marked as stopping has failed, the later ones are
 * entered as not run, so the report still holds an entry for each.
 */
#include "host/win32/check/check.h"

#include <utility>

namespace host::check {

// For the path "a.dll", "a.dll: not found" gives "not found"; a message without that prefix is
// returned whole.
std::string without_path(const std::string& path, const std::string& message) {
  const std::string prefix = path + ": ";
  return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

const GroupSpec kGroups[6] = {
    {"file", [](const std::string& path, const Settings&) { return check_file(path); }, false},
    {"records", [](const std::string& path, const Settings&) { return check_records(path); }, true},
    {"pictures", [](const std::string& path, const Settings&) { return check_pictures(path); },
     false},
    {"lifecycle", check_lifecycle, false},
    {"values", check_values, false},
    {"mouse", check_mouse, false},
};

Group run_here(const GroupSpec& spec, const std::string& path, const Settings& settings) {
  try {
    return spec.run(path, settings);
  } catch (const std::exception& e) {
    Group g{spec.name};
    g.fail("", std::string("the check stopped: ") + e.what());
    return g;
  }
}

ModuleReport check_module(const std::string& path, const Settings& settings,
                          const std::function<void(const Group&)>& done, const GroupRunner& run) {
  ModuleReport report{path, {}};
  const GroupSpec* stopped_by = nullptr;
  for (const GroupSpec& spec : kGroups) {
    Group g{spec.name};
    if (stopped_by)
      g.not_run(std::string("not run: the ") + stopped_by->name + " must pass first");
    else
      g = run(spec, path, settings);
    // Only "records" has the flag: its failure leaves the four groups after it not run, while
    // "file" may fail and the rest still run.
    if (spec.stops && g.verdict == Verdict::Fail && !stopped_by) stopped_by = &spec;
    report.groups.push_back(std::move(g));
    if (done) done(report.groups.back());
  }
  return report;
}

}  // namespace host::check
