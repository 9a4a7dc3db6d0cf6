// The commands on a whole panel file.
#include <iostream>

#include "host/cli/cli.h"
#include "host/core/png.h"
#include "host/win32/panel.h"

namespace cli {

namespace {

std::string folder_of(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

const core::PanelWindow& choose_window(const core::PanelConfig& config, const Options& o,
                                       const std::string& path) {
  if (config.windows.empty()) throw core::InputError(path + ": no [WindowNN] section");
  if (o.window.empty()) return config.windows.front();
  for (const auto& w : config.windows)
    if (w.section == o.window || w.title == o.window) return w;
  throw UsageError("no window \"" + o.window + "\" in " + path);
}

}  // namespace

int panel(const Options& o) {
  expect(o, 1, "panel");
  if (o.output.empty()) throw UsageError("panel needs -o OUT.png");
  const std::string& path = o.positional[0];
  core::PanelConfig config = core::load_panel_config(path);
  const core::PanelWindow& window = choose_window(config, o, path);
  host::Workbench bench;
  set_variables(o, bench);
  std::string dir = folder_of(path);
  host::Panel panel(bench, window, path, dir, o.gauges_dir.empty() ? dir + "\\gauges" : o.gauges_dir);
  for (int i = 0; i < 3; ++i) panel.frame();
  if (panel.width() <= 0 || panel.height() <= 0)
    throw core::InputError(path + ": " + window.section + " has no size and no gauge to take it from");
  core::write_png(o.output,
                  core::scale(panel.render(o.night ? core::Lighting::Night : core::Lighting::Day), o.scale));
  auto problems = panel.problems();
  for (const auto& p : problems) std::cerr << "gaugebench: " << p << "\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace cli
