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

core::Image sized(core::Image image, const Options& o) {
  if (o.width > 0 && image.width > 0)
    image = core::resize(image, o.width, std::max(1, int(std::lround(double(image.height) * o.width / image.width))));
  return core::scale(image, o.scale);
}

core::Lighting lighting(const Options& o) { return o.night ? core::Lighting::Night : core::Lighting::Day; }

std::string file_stem(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.find_last_of('.'));
}

// The gauge a mouse step acts on: the first on the panel of the module it names.
host::GaugeInstance& step_gauge(host::Panel& panel, const core::ScenarioStep& s, const std::string& where) {
  host::GaugeInstance* found = nullptr;
  int running = 0;
  for (auto& item : panel.items()) {
    if (!item.instance) continue;
    ++running;
    if (!found && (s.module.empty() || s.module == item.instance->module->name)) found = item.instance;
  }
  if (s.module.empty() && running > 1) throw core::InputError(where + "name the module of the gauge");
  if (!found) throw core::InputError(where + "no gauge of module \"" + s.module + "\" on the panel");
  return *found;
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

  core::PanelConfig config;
  core::PanelWindow single;
  const core::PanelWindow* window = &single;
  std::string target = dir + "\\" + sc.target, gauges = o.gauges_dir;
  if (sc.panel) {
    config = core::load_panel_config(target);
    Options pick = o;
    pick.window = sc.window;
    window = &choose_window(config, pick, target);
    if (gauges.empty()) gauges = folder_of(target) + "\\gauges";
  } else {
    core::PanelGauge line;
    line.key = "gauge";
    line.module = file_stem(target);
    single.gauges.push_back(line);
    if (gauges.empty()) gauges = folder_of(target);
  }
  host::Panel panel(bench, *window, target, folder_of(target), gauges);
  for (const auto& p : panel.problems()) throw host::ModuleError(p);

  struct Pending {
    const core::ScenarioStep* step;
    host::GaugeInstance* gauge;
    std::pair<int, int> pointer{};  // a drag's last point: the mouse moves only when it changes
  };
  std::vector<Pending> steps;
  for (const auto& s : sc.steps) {
    std::string where = path + ":" + std::to_string(s.line) + ": ";
    bool mouse = s.kind != core::ScenarioStep::Kind::Set && s.kind != core::ScenarioStep::Kind::Ramp;
    steps.push_back({&s, mouse ? &step_gauge(panel, s, where) : nullptr});
  }

  const double dt = 1.0 / sc.rate;
  const long frames = long(std::floor(sc.end * sc.rate + 1e-9)) + 1;
  std::unique_ptr<core::AnimationWriter> animation;
  if (!o.output.empty()) animation = std::make_unique<core::AnimationWriter>();
  std::vector<Pending> active;  // ramps, holds and drags under way
  size_t next = 0;
  for (long i = 0; i < frames; ++i) {
    double t = double(i) * dt;
    if (i > 0) bench.advance(dt);  // the clock, and the repeats of held buttons
    for (; next < steps.size() && steps[next].step->time <= t + 1e-9; ++next) {
      const core::ScenarioStep* s = steps[next].step;
      host::GaugeInstance* g = steps[next].gauge;
      using Kind = core::ScenarioStep::Kind;
      switch (s->kind) {
        case Kind::Set: bench.variables.set(s->token, s->to); break;
        case Kind::Ramp: active.push_back(steps[next]); break;
        case Kind::Click:
          bench.press(*g, s->path[0].first, s->path[0].second);
          bench.release(*g);
          break;
        case Kind::Hold:
        case Kind::Drag:
          bench.press(*g, s->path[0].first, s->path[0].second);
          active.push_back(Pending{s, g, s->path[0]});
          break;
      }
    }
    std::erase_if(active, [&](Pending& a) {
      bool over = t + 1e-9 >= a.step->until;
      switch (a.step->kind) {
        case core::ScenarioStep::Kind::Ramp:
          bench.variables.set(a.step->token, core::ramp_value(*a.step, t));
          break;
        case core::ScenarioStep::Kind::Drag: {
          auto point = core::drag_point(*a.step, t);
          if (point != a.pointer) bench.move(*a.gauge, point.first, point.second);
          a.pointer = point;
          if (over) bench.release(*a.gauge);
          break;
        }
        default:
          if (over) bench.release(*a.gauge);
          break;
      }
      return over;
    });
    panel.frame();
    if (animation) animation->add(sized(panel.render(lighting(o)), o), dt);
  }

  std::ofstream log;
  if (!o.output.empty()) {
    animation->write(o.output + ".png");
    log.open(o.output + ".txt", std::ios::binary);
    if (!log) throw std::runtime_error(o.output + ".txt: cannot write the key events");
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
