// The whole panel's cost: every module loaded together and run for many frames. Prints the
// cost of one whole-panel frame cycle (every service and value callback of every gauge), of one
// whole-panel render, and the workbench's peak memory.
//
//   wine panel_bench.exe PANEL.cfg [GAUGES_DIR] [FRAMES]
#include <windows.h>
#include <io.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/core/paths.h"
#include "host/win32/panel.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: panel_bench PANEL.cfg [GAUGES_DIR] [FRAMES]\n");
    return 2;
  }
  std::string path = argv[1];
  std::string gauges = argc > 2 ? argv[2] : core::join_path(core::folder_of(path), "gauges");
  long frames = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 10000;
  if (frames < 1) frames = 1;
  try {
    core::PanelConfig config = core::load_panel_config(path);
    if (config.windows.empty()) throw core::InputError(path + ": no window");
    host::Workbench bench;
    bench.variables.load_cruise();
    host::Panel panel(bench, config.windows[0], path, core::folder_of(path), gauges);
    for (const auto& p : panel.problems()) std::fprintf(stderr, "panel_bench: %s\n", p.c_str());
    int gauges_running = 0;
    for (const auto& i : panel.items()) gauges_running += i.instance != nullptr;

    // One render first, untimed, for the estimate of the time left.
    long renders = frames < 1000 ? frames : 1000;
    auto start = Clock::now();
    core::Image image = panel.render(core::Lighting::Day);
    double one_render = seconds_since(start);
    Progress progress;

    // Frames with moving inputs, so that no cached turned layer is reused.
    progress.start("frame cycles");
    start = Clock::now();
    for (long f = 0; f < frames; ++f) {
      bench.variables.set(81, double(f % 360));
      bench.variables.set(78, double(f % 40) - 20);
      panel.frame();
      if (f % 64 == 0) progress.update(f, frames, double(renders) * one_render);
    }
    double frame_cycle = seconds_since(start) / double(frames);

    progress.start("renders");
    start = Clock::now();
    for (long f = 0; f < renders; ++f) {
      bench.variables.set(81, double(f % 360));
      bench.variables.set(78, double(f % 40) - 20);
      panel.frame();
      image = panel.render(core::Lighting::Day);
      progress.update(f, renders, 0);
    }
    progress.clear();
    double render = seconds_since(start) / double(renders) - frame_cycle;

    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("panel: %d gauges, %d x %d pixels, %ld frames\n", gauges_running, panel.width(),
                panel.height(), frames);
    std::printf("frame cycle (all service and value callbacks): %.2f us per whole-panel frame\n",
                frame_cycle * 1e6);
    std::printf("render (whole panel, %ld frames): %.2f ms per whole-panel render\n", renders, render * 1e3);
    std::printf("peak memory: %.1f MiB working set, %.1f MiB committed\n",
                memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "panel_bench: %s\n", e.what());
    return 1;
  }
}
