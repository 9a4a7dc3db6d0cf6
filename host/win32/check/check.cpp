#include "host/win32/check/check.h"

#include <utility>

namespace host::check {

ModuleReport check_module(const std::string& path, const Settings& settings,
                          const std::function<void(const Group&)>& done) {
  ModuleReport report{path, {}};
  auto add = [&](Group g) {
    report.groups.push_back(std::move(g));
    if (done) done(report.groups.back());
  };
  add(check_file(path));
  add(check_records(path));
  if (report.groups.back().verdict == Verdict::Fail) {
    // What follows would run the faulty records.
    for (const char* name : {"pictures", "lifecycle", "values", "mouse"}) {
      Group g{name};
      g.not_run("not run: the records must pass first");
      add(std::move(g));
    }
    return report;
  }
  add(check_pictures(path));
  add(check_lifecycle(path, settings));
  add(check_values(path, settings));
  add(check_mouse(path, settings));
  return report;
}

}  // namespace host::check
