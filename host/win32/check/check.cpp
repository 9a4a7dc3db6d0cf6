#include "host/win32/check/check.h"

#include <utility>

namespace host::check {

std::string without_path(const std::string& path, const std::string& message) {
  const std::string prefix = path + ": ";
  return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

ModuleReport check_module(const std::string& path, const Settings& settings,
                          const std::function<void(const Group&)>& done) {
  ModuleReport report{path, {}};
  // A group turns what it finds in the module into findings; anything else that stops it (the
  // machine out of memory, a second workbench in the process) ends that group alone.
  auto add = [&](const char* name, const std::function<Group()>& run) {
    Group g{name};
    try {
      g = run();
    } catch (const std::exception& e) { g.fail("", std::string("the check stopped: ") + e.what()); }
    report.groups.push_back(std::move(g));
    if (done) done(report.groups.back());
  };
  add("file", [&] { return check_file(path); });
  add("records", [&] { return check_records(path); });
  if (report.groups.back().verdict == Verdict::Fail) {
    // What follows would run the faulty records.
    for (const char* name : {"pictures", "lifecycle", "values", "mouse"}) {
      add(name, [name] {
        Group g{name};
        g.not_run("not run: the records must pass first");
        return g;
      });
    }
    return report;
  }
  add("pictures", [&] { return check_pictures(path); });
  add("lifecycle", [&] { return check_lifecycle(path, settings); });
  add("values", [&] { return check_values(path, settings); });
  add("mouse", [&] { return check_mouse(path, settings); });
  return report;
}

}  // namespace host::check
