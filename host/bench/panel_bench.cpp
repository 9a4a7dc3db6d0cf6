// The whole panel's cost: every module loaded together and run for many frames. Prints the
// cost of one whole-panel frame cycle (every service and value callback of every gauge) and of
// one whole-panel render with every gauge changing, of a render in which two variables change
// (as in a cruise), their share of the panel's frame interval, and the peak memory.
//
//   wine panel_bench.exe PANEL.cfg [GAUGES_DIR] [FRAMES] [--no-sound-library] [--window NAME|all]
//
// It runs the panel's main window, or the window named, or with "--window all" every window of
// the file at once (each frame every gauge of every window, each render every window).
//
// As the workbench does, it loads its silent sound library first; with --no-sound-library the
// modules look for one on every frame, and the cycle is then mostly what that search costs.
#include <windows.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/paths.h"
#include "host/core/text.h"
#include "host/core/variables.h"
#include "host/win32/panel.h"
#include "host/win32/sound_library.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A progress line on stderr, rewritten in place about twice a second, when stderr is a terminal:
// the phase, how far it is, and the time left at the phase's pace so far, plus `later` seconds
// for the phases after it.
class Progress {
 public:
  void start(const char* phase) {
    phase_ = phase;
    start_ = Clock::now();
  }
  void update(long done, long count, double later) {
    if (!terminal_ || done == 0 || seconds_since(shown_) < 0.5) return;
    shown_ = Clock::now();
    double left = seconds_since(start_) / double(done) * double(count - done) + later;
    std::fprintf(stderr, "\r%s: %ld of %ld, about %.0f s left   ", phase_, done, count, left);
  }
  void clear() {
    if (terminal_) std::fprintf(stderr, "\r%60s\r", "");
  }

 private:
  bool terminal_ = _isatty(_fileno(stderr));
  const char* phase_ = "";
  Clock::time_point start_ = Clock::now(), shown_ = Clock::now();
};

// Every catalogue variable a little off its cruise value, differently on each frame, so that
// every gauge's picture changes.
void move_everything(core::VariableStore& store, long f) {
  const double k = double(f % 16 + 1) / 16;
  for (const auto& v : core::catalogue())
    store.set(v.token, v.cruise + k * std::max(1.0, std::abs(v.cruise)) * 0.05);
}

// A cruise: heading and pitch move, the rest stays.
void move_two(core::VariableStore& store, long f) {
  store.set(81, 75 + double(f % 360) * 0.1);
  store.set(78, 2.5 + double(f % 40) * 0.05);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool sound_library = true;
  std::string window;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-sound-library")
      sound_library = false;
    else if (std::string(argv[i]) == "--window" && i + 1 < argc)
      window = argv[++i];
    else
      args.push_back(argv[i]);
  }
  if (args.empty()) {
    std::fprintf(stderr,
                 "usage: panel_bench PANEL.cfg [GAUGES_DIR] [FRAMES] [--no-sound-library] "
                 "[--window NAME|all]\n");
    return 2;
  }
  if (sound_library)
    host::load_silent_sound_library();
  else
    host::hide_silent_sound_library();
  std::string path = args[0];
  std::string gauges = args.size() > 1 ? args[1] : core::join_path(core::folder_of(path), "gauges");
  long frames = args.size() > 2 ? std::strtol(args[2].c_str(), nullptr, 10) : 10000;
  if (frames < 1) frames = 1;
  try {
    core::PanelConfig config = core::load_panel_config(path);
    std::vector<size_t> shown;
    if (core::lower(window) == "all") {
      shown = config.order;
    } else {
      const core::PanelWindow& w = core::find_window(config, window, path);
      shown.push_back(size_t(&w - config.windows.data()));
    }
    host::Workbench bench;
    bench.variables.load_cruise();
    host::PanelSet panels(bench, config, shown, core::folder_of(path), gauges);
    for (const auto& p : panels.problems()) std::fprintf(stderr, "panel_bench: %s\n", p.c_str());
    int gauges_running = 0;
    long pixels = 0;
    for (size_t w = 0; w < panels.size(); ++w) {
      for (const auto& i : panels[w].items()) gauges_running += i.instance != nullptr;
      pixels += long(panels[w].width()) * panels[w].height();
    }
    auto render_all = [&] { panels.render(core::Lighting::Day); };

    // One render first, untimed, for the estimate of the time left.
    long renders = frames < 1000 ? frames : 1000;
    auto start = Clock::now();
    render_all();
    double one_render = seconds_since(start);
    Progress progress;

    progress.start("frame cycles");
    start = Clock::now();
    for (long f = 0; f < frames; ++f) {
      move_everything(bench.variables, f);
      panels.frame();
      if (f % 64 == 0) progress.update(f, frames, double(2 * renders) * one_render);
    }
    double frame_cycle = seconds_since(start) / double(frames);

    // Renders after a frame each, less the frame's share measured above.
    auto renders_of = [&](const char* phase, void (*move)(core::VariableStore&, long),
                          double later) {
      progress.start(phase);
      auto start = Clock::now();
      double frame_time = 0;
      for (long f = 0; f < renders; ++f) {
        move(bench.variables, f);
        auto framed = Clock::now();
        panels.frame();
        frame_time += seconds_since(framed);
        render_all();
        progress.update(f, renders, later);
      }
      return (seconds_since(start) - frame_time) / double(renders);
    };
    double render = renders_of("renders", move_everything, double(renders) * one_render);
    double steady = renders_of("steady renders", move_two, 0);
    progress.clear();

    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    const double budget = (frame_cycle + render) / host::Workbench::kFrameInterval * 100;
    std::printf(
        "panel: %zu windows, %d gauge lines (%d running), %.2f million pixels, %ld frames, %s\n",
        panels.size(), panels.gauge_lines(), gauges_running, double(pixels) / 1e6, frames,
        sound_library ? "with the silent sound library"
                      : "no sound library (the cycle is mostly the gauges' search for it)");
    std::printf("frame cycle (all service and value callbacks): %.2f us per whole-panel frame\n",
                frame_cycle * 1e6);
    std::printf("render (whole panel, every gauge changing, %ld frames): %.3f ms\n", renders,
                render * 1e3);
    std::printf("steady render (heading and pitch changing): %.3f ms\n", steady * 1e3);
    std::printf("peak memory: %.1f MiB working set, %.1f MiB committed\n",
                memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0);
    std::printf(
        "panel: cycle_us=%.2f render_ms=%.3f steady_render_ms=%.3f budget_pct=%.1f "
        "peak_mib=%.1f windows=%zu gauges=%d\n",
        frame_cycle * 1e6, render * 1e3, steady * 1e3, budget,
        memory.PeakWorkingSetSize / 1048576.0, panels.size(), panels.gauge_lines());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "panel_bench: %s\n", e.what());
    return 1;
  }
}
