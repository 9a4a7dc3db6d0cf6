#include "host/win32/check/check.h"

#include <utility>

namespace host::check {

void Group::warn(std::string where, std::string what) {
  if (verdict == Verdict::Pass) {
    verdict = Verdict::Warn;
    reason = where.empty() ? what : where + ": " + what;
  }
  findings.push_back({Verdict::Warn, std::move(where), std::move(what)});
}

void Group::fail(std::string where, std::string what) {
  if (verdict != Verdict::Fail) {
    verdict = Verdict::Fail;
    reason = where.empty() ? what : where + ": " + what;
  }
  findings.push_back({Verdict::Fail, std::move(where), std::move(what)});
}

void Group::not_run(std::string why) {
  verdict = Verdict::NotRun;
  reason = std::move(why);
}

ModuleReport check_module(const std::string& path, const Settings& settings) {
  ModuleReport report{path, {}};
  auto& groups = report.groups;
  groups.push_back(check_file(path));
  groups.push_back(check_records(path));
  if (groups.back().verdict == Verdict::Fail) {
    // What follows would run the faulty records.
    for (const char* name : {"pictures", "lifecycle", "values", "mouse"}) {
      Group g{name};
      g.not_run("not run: the records must pass first");
      groups.push_back(std::move(g));
    }
    return report;
  }
  groups.push_back(check_pictures(path));
  groups.push_back(check_lifecycle(path, settings));
  groups.push_back(check_values(path, settings));
  groups.push_back(check_mouse(path, settings));
  return report;
}

}  // namespace host::check
