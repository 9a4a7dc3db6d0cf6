// The live window on a module or a panel file.
#include <iostream>

#include "host/cli/cli.h"
#include "host/core/png.h"
#include "host/win32/timeline.h"
#include "host/win32/view/layout_mode.h"
#include "host/win32/view/session.h"
#include "host/win32/view/window.h"

namespace cli {

int view(const Options& o) {
  const std::string& path = o.positional[0];
  view::Setup setup;
  setup.config_name = path;
  setup.panel_dir = folder_of(path);
  if (is_module(path)) {
    check_module_file(path);
    setup.window = host::single_gauge_window(path, o.gauge);
    setup.gauges_dir = folder_of(path);
  } else {
    check_input_file(path, "panel file");
    core::PanelConfig config = core::load_panel_config(path);
    // Without --window (or with "all"), the screen as the simulator builds it: the main window
    // and its pop-ups.
    const bool screen = o.window.empty() || core::lower(o.window) == "all";
    setup.window = screen ? core::find_window(config, "", path) : choose_window(config, o, path);
    // Entry 0 of the order is the main window, already in setup.window, so the pop-ups start at 1;
    // with fewer than two built windows there are none.
    if (screen)
      for (size_t k = 1; k < config.built; ++k)
        setup.popups.push_back(config.windows[config.order[k]]);
    setup.gauges_dir =
        o.gauges_dir.empty() ? core::join_path(folder_of(path), "gauges") : o.gauges_dir;
  }
  // Holds a copy of the options, so the function can be kept and called later whatever becomes of
  // o.
  setup.default_state = [o](host::Workbench& bench) { set_variables(o, bench); };

  view::Session session(setup);
  view::Window window(session, o.night ? core::Lighting::Night : core::Lighting::Day);
  if (o.areas) window.toggle_areas();
  if (o.calibration) window.toggle_calibration();
  if (o.screenshot.empty()) window.offer_recovery();
  if (!o.layout.empty()) {
    // The mode has to be switched on before layout() is asked for, and a null from that means the
    // window has none. The option "-" opens the mode without choosing a gauge line.
    window.toggle_layout();
    view::LayoutMode* layout = window.layout();
    if (!layout) throw core::InputError(path + ": no layout mode for this window");
    if (o.layout != "-" && !layout->select(o.layout))
      throw UsageError("--layout: the window has no gauge line " + core::quote(o.layout));
    window.layout_changed();
  }
  if (!o.play.empty()) session.play(o.play);
  if (!o.record.empty()) {
    if (!o.play.empty()) throw UsageError("--record and --play: one at a time");
    window.start_recording(o.record);
  }
  window.run(o.screenshot.empty() ? 0 : o.frames);
  // Taken from the live window, so it has to follow the run; if the window has been closed by
  // then, no picture is written, and that alone is no error.
  if (!o.screenshot.empty() && !window.closed())
    core::write_png(o.screenshot, view::capture(window.handle()));
  // An empty text means nothing went wrong. Any other ends the command here, before the session's
  // problems are printed.
  if (std::string why = window.stop_recording(); !why.empty()) throw core::InputError(why);
  auto problems = session.problems();
  for (const auto& p : problems) std::cerr << "gaugebench: " << p << "\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace cli
