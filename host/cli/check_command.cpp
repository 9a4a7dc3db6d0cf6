// gaugebench check: every module examined in turn, each group's line printed as it ends.
#include <fstream>
#include <iostream>

#include "host/cli/cli.h"
#include "host/win32/check/check.h"

namespace cli {

int check(const Options& o) {
  // Every file is there before the first is examined: a typing error is bad input, not a
  // faulty module found after minutes of checking the others.
  for (const auto& path : o.positional) check_module_file(path);
  if (!o.json.empty()) {
    // Found unwritable now rather than after the check.
    std::ofstream probe(o.json, std::ios::app);
    if (!probe) throw core::InputError(o.json + ": cannot write the JSON report there");
  }
  host::check::Settings settings;
  settings.quick = o.quick;
  std::vector<core::ModuleReport> reports;
  for (const auto& path : o.positional) {
    std::cout << path << "\n" << std::flush;
    reports.push_back(host::check::check_module(path, settings, [](const core::Group& g) {
      std::cout << core::format_group(g) << std::flush;
    }));
  }
  const core::Totals t = core::totals(reports);
  std::cout << "\n" << core::format_totals(t) << "\n";
  if (!o.json.empty()) {
    std::ofstream out(o.json, std::ios::binary | std::ios::trunc);
    out << core::format_json(reports);
    if (!out.flush()) throw core::InputError(o.json + ": cannot write the JSON report");
  }
  return t.failed ? 1 : 0;
}

}  // namespace cli
