// The commands on a whole panel file.
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>

#include "host/cli/cli.h"
#include "host/core/animation.h"
#include "host/core/png.h"
#include "host/core/scenario.h"
#include "host/win32/panel.h"
#include "host/win32/timeline.h"

namespace cli {

namespace {

core::Image sized(core::Image image, const Options& o) {
  if (o.width > 0 && image.width > 0)
    image = core::resize(image, o.width, std::max(1, int(std::lround(double(image.height) * o.width / image.width))));
  return core::scale(image, o.scale);
}

core::Lighting lighting(const Options& o) { return o.night ? core::Lighting::Night : core::Lighting::Day; }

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
  core::write_png(o.output, sized(panel.render(lighting(o)), o));
  auto problems = panel.problems();
  for (const auto& p : problems) std::cerr << "gaugebench: " << p << "\n";
  return problems.empty() ? 0 : 1;
}

int play(const Options& o) {
  expect(o, 1, "play");
  const std::string& path = o.positional[0];
  core::Scenario sc = core::load_scenario(path);
  std::string dir = folder_of(path);
  host::Workbench bench;
  set_variables(o, bench);
  for (const auto& f : sc.states) core::load_state_file(dir + "\\" + f, bench.variables);

  std::string target = dir + "\\" + sc.target;
  core::PanelConfig config;
  core::PanelWindow window = host::scenario_window(sc, target, config);
  std::string gauges = !o.gauges_dir.empty() ? o.gauges_dir
                       : sc.panel            ? folder_of(target) + "\\gauges"
                                             : folder_of(target);
  host::Panel panel(bench, window, target, folder_of(target), gauges);
  for (const auto& p : panel.problems()) throw host::ModuleError(p);
  host::Timeline timeline(bench, panel, sc, path);

  std::unique_ptr<core::AnimationWriter> animation;
  if (!o.output.empty()) animation = std::make_unique<core::AnimationWriter>();
  for (long i = 0; i < timeline.frames(); ++i) {
    timeline.run_frame(i);
    if (animation) animation->add(sized(panel.render(lighting(o)), o), timeline.frame_interval());
  }

  std::ofstream log;
  if (animation) {
    animation->write(o.output + ".png");
    log.open(o.output + ".txt", std::ios::binary);
    if (!log) throw core::InputError(o.output + ".txt: cannot write the key events");
  }
  for (const auto& e : bench.events) {
    std::string line = core::format_event(e);
    std::cout << line << "\n";
    if (log.is_open()) log << line << "\n";
  }
  for (const auto& p : panel.problems()) std::cerr << "gaugebench: " << p << "\n";
  return panel.problems().empty() ? 0 : 1;
}

}  // namespace cli
