// The commands on a whole panel file.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "host/cli/cli.h"
#include "host/core/animation.h"
#include "host/core/compose.h"
#include "host/core/png.h"
#include "host/core/scenario.h"
#include "host/win32/area_probe.h"
#include "host/win32/panel.h"
#include "host/win32/timeline.h"

namespace cli {

namespace {

// Ctrl+C or Ctrl+Break while play writes an animation: the frame under way is finished and the
// play stopped as one that fails, so that the part of the animation written is removed.
std::atomic<bool> interrupted{false};

// A panel file to read: there, a file, and not a module given in its place.
void check_panel_file(const std::string& path) {
  check_input_file(path, "panel file");
  if (is_module(path))
    throw core::InputError(path +
                           ": a module, not a panel file (gaugebench render draws its gauge)");
}

// Windows calls this on a thread of its own, hence the atomic flag. TRUE tells the system the
// event is dealt with, so the process is not ended; FALSE leaves others, such as the console being
// closed, to the next handler.
BOOL WINAPI on_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted = true;
  return TRUE;
}

// The height follows the width in proportion, and the scale is applied to the result: 400 x 300 at
// a width of 200 becomes 200 x 150 before scaling. It is kept at 1 or more, as 1000 x 2 at a width
// of 100 would round to 0. An empty image skips the division.
core::Image sized(core::Image image, const Options& o) {
  if (o.width > 0 && image.width > 0)
    image =
        core::resize(image, o.width,
                     std::max(1, int(std::lround(double(image.height) * o.width / image.width))));
  return core::scale(image, o.scale);
}

constexpr core::Pixel kScreenColour = core::pack(96, 128, 170);  // the scene behind the windows

core::Lighting lighting(const Options& o) {
  return o.night ? core::Lighting::Night : core::Lighting::Day;
}

// Prints the problems of lines outside any window; true when one of them is an error.
bool report_file_problems(const core::PanelConfig& config, const std::string& name,
                          const std::string& prefix = "") {
  bool failed = false;
  for (const auto& p : config.problems) {
    std::cerr << "gaugebench: " << prefix << core::format_problem(name, p) << "\n";
    failed = failed || !p.warning;
  }
  return failed;
}

// One line per gauge line: where it is drawn and at what part of its own size.
//   gauge05  ZB_Quen_FlapsInd!ZB_Quen_FlapsInd  at 870, 176  size 126 x 135  43 % of 294 x 315
void list_gauges(const host::Panel& panel, std::ostream& out) {
  for (const auto& i : panel.items()) {
    const auto& r = i.rect;
    char line[256];
    std::snprintf(line, sizeof line, "%-8s %s!%s  at %d, %d  size %d x %d", i.line.key.c_str(),
                  i.line.module.c_str(),
                  i.instance ? i.instance->header->name : i.line.gauge.c_str(), r.x, r.y, r.width,
                  r.height);
    out << line;
    // The smaller of the two ratios is given: a gauge drawn 100 x 50 whose own size is 200 x 200
    // has 25 %. The last branch is for an instance without a natural size above 0.
    if (i.instance && i.natural_width > 0 && i.natural_height > 0)
      out << "  "
          << std::lround(100.0 * std::min(double(r.width) / i.natural_width,
                                          double(r.height) / i.natural_height))
          << " % of " << i.natural_width << " x " << i.natural_height;
    else if (!i.instance)
      out << (i.line.width ? "" : "  (a default size: its own is not known)")
          << (i.unread.empty() ? "  missing" : "  " + i.unread) << ": drawn as a placeholder";
    else
      out << "  not drawn";
    if (!i.line.parameters.empty()) out << "  parameters " << core::quote(i.line.parameters);
    out << "\n";
  }
}

// "takeoff.png" and "takeoff" both name the pair takeoff.png and takeoff.txt.
std::string output_base(const std::string& output) {
  // The length is tested first, as size() - 4 would wrap round for a shorter name. The ending is
  // compared in lower case, so OUT.PNG is stripped too.
  const bool png = output.size() >= 4 && core::lower(output.substr(output.size() - 4)) == ".png";
  return png ? output.substr(0, output.size() - 4) : output;
}

// The mouse-area overlay over a picture of the panel at any size; each module's gauge is
// probed once.
void draw_panel_areas(const host::Panel& panel, host::Workbench& bench, core::Image& picture,
                      int text_scale) {
  std::map<std::string, std::vector<host::AreaProbe>> probed;  // by module path and gauge
  std::vector<std::vector<host::AreaProbe>> probes;
  for (const auto& item : panel.items()) {
    // An entry is added for each item before the skip below, so probes[i] goes with items()[i]; a
    // placeholder or a faulted gauge keeps an empty list.
    probes.emplace_back();
    if (!item.instance || item.instance->faulted()) continue;
    std::string key = item.instance->module->path + "!" + item.instance->header->name;
    auto it = probed.find(key);
    if (it == probed.end())
      it = probed
               .emplace(key, host::probe_areas(item.instance->module->path,
                                               item.instance->header->name, bench))
               .first;
    probes.back() = it->second;
  }
  std::vector<core::AreaMark> areas;
  std::vector<core::TipMark> tips;
  // One factor serves both directions because sized() keeps the proportions: a panel 800 wide in a
  // picture 400 wide gives 0.5. The panel's width has to be above 0, which both callers see to.
  const double zoom = double(picture.width) / panel.width();
  host::add_panel_marks(panel, probes, zoom, zoom, areas, tips);
  core::draw_areas(picture, areas, tips, text_scale);
}

}  // namespace

namespace {

// What a window is to the simulator: shown at the start, hidden, not built, or a texture.
std::string window_state(const core::PanelConfig& config, size_t index) {
  // The texture test comes first and overrides the rest. After it, the first config.built entries
  // of config.order count as built: with order 3, 0, 1 and built 2, windows 3 and 0 are visible or
  // hidden and window 1 is not built. Without a visible value a window counts as visible.
  const core::PanelWindow& w = config.windows[index];
  if (w.vcockpit) return "texture";
  for (size_t k = 0; k < config.built; ++k)
    if (config.order[k] == index) return w.visible.value_or(true) ? "visible" : "hidden";
  return "not built";
}

std::string window_label(const core::PanelConfig& config, size_t index) {
  const core::PanelWindow& w = config.windows[index];
  std::string label = core::section_label(w.section);
  return label.substr(1, label.size() - 2) + (w.title.empty() ? "" : "  " + w.title) + "  (" +
         window_state(config, index) + ")";
}

// Every window of the file, or those that start visible where they start on a screen.
int panel_windows(const Options& o, const core::PanelConfig& config, const std::string& path,
                  bool failed) {
  // Positions in config.windows. set[i], pictures[i] and shown[i] have to speak of the same window
  // throughout, so nothing may be left out of one list alone.
  std::vector<size_t> shown;
  if (o.screen.first > 0) {
    // The first built window is taken even if it starts hidden, so the main window stays at index
    // 0, where the placing below looks for it. If none is built, the first in the order stands in.
    for (size_t k = 0; k < config.built; ++k)
      if (config.windows[config.order[k]].visible.value_or(true) || k == 0)
        shown.push_back(config.order[k]);
    if (shown.empty()) shown.push_back(config.order.front());
  } else {
    shown = config.order;
  }
  host::Workbench bench;
  set_variables(o, bench);
  std::string dir = folder_of(path);
  host::PanelSet set(bench, config, shown, dir,
                     o.gauges_dir.empty() ? core::join_path(dir, "gauges") : o.gauges_dir);
  for (int i = 0; i < 3; ++i) set.frame();
  for (const auto& w : set.warnings()) std::cerr << "gaugebench: " << w << "\n";
  std::vector<core::Image> pictures;
  for (size_t i = 0; i < set.size(); ++i) {
    core::Image picture;
    // A window without a size gets an empty picture rather than none, which keeps the indices
    // matched.
    if (set[i].width() > 0 && set[i].height() > 0) picture = set[i].render(lighting(o));
    if (o.areas && picture.width > 0) draw_panel_areas(set[i], bench, picture, o.scale);
    pictures.push_back(std::move(picture));
  }
  core::Image out;
  if (o.screen.first > 0) {
    auto [sw, sh] = o.screen;
    out = core::Image(sw, sh, kScreenColour);
    for (size_t i = 0; i < set.size(); ++i) {
      if (pictures[i].width <= 0) continue;
      // The first picture's width goes into the placing of every window, as at least 1 in case
      // that picture is empty. Windows are drawn in list order, so a later one lies over an
      // earlier one.
      core::PanelRect r = core::screen_place(set.window(i), pictures[i].width, pictures[i].height,
                                             std::max(1, pictures[0].width), sw, sh);
      core::draw_over(out, pictures[i], r.x, r.y, r.width, r.height);
    }
  } else {
    // The entries hold pointers into pictures, which must not grow or go away until the sheet is
    // made.
    std::vector<core::SheetEntry> entries;
    for (size_t i = 0; i < set.size(); ++i)
      entries.push_back({&pictures[i], window_label(config, shown[i])});
    out = core::contact_sheet(entries);
  }
  core::write_png(o.output, sized(std::move(out), o));
  for (size_t i = 0; i < set.size(); ++i) {
    std::cout << window_label(config, shown[i]) << "\n";
    list_gauges(set[i], std::cout);
  }
  auto problems = set.problems();
  for (const auto& p : problems) std::cerr << "gaugebench: " << p << "\n";
  return failed || !problems.empty() ? 1 : 0;
}

// Characters, not bytes, of a UTF-8 text: for lining up columns.
size_t characters(std::string_view text) {
  // A UTF-8 continuation byte has the form 10xxxxxx and is not counted, so the two bytes C3 A9 of
  // one accented letter count as 1.
  return size_t(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The rows, each column padded to its widest text.
void print_table(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
  std::vector<size_t> widths;
  for (const auto& r : rows) {
    widths.resize(std::max(widths.size(), r.size()));
    for (size_t i = 0; i < r.size(); ++i) widths[i] = std::max(widths[i], characters(r[i]));
  }
  for (const auto& r : rows) {
    std::string line;
    for (size_t i = 0; i < r.size(); ++i) {
      line += r[i];
      // Two spaces part the columns, and the last cell gets no padding. In a column with "section"
      // and "Window00" the width is 8: the first gets 8 + 2 - 7 = 3 spaces, the second 2. The
      // width is never below the cell's own, so the count cannot wrap round.
      if (i + 1 < r.size()) line.append(widths[i] + 2 - characters(r[i]), ' ');
    }
    out << line << "\n";
  }
}

}  // namespace

// Draws one window here, or hands the work to panel_windows. Errors in the file's lines do not
// stop the drawing; failed carries them to the exit code, so a picture can be written and 1 still
// returned.
int panel(const Options& o) {
  expect(o, 1, "panel");
  if (o.output.empty()) throw UsageError("panel needs -o OUT.png");
  const std::string& path = o.positional[0];
  check_panel_file(path);
  core::PanelConfig config = core::load_panel_config(path);
  bool failed = report_file_problems(config, path);
  if (config.windows.empty()) throw core::InputError(path + ": no [WindowNN] section");
  if (o.screen.first > 0 && !o.window.empty() && core::lower(o.window) != "all")
    throw UsageError("--screen draws the windows that start visible: not with --window " +
                     core::quote(o.window));
  if (core::lower(o.window) == "all" || o.screen.first > 0)
    return panel_windows(o, config, path, failed);
  const core::PanelWindow& window = choose_window(config, o, path);
  host::Workbench bench;
  set_variables(o, bench);
  std::string dir = folder_of(path);
  host::Panel panel(bench, window, path, dir,
                    o.gauges_dir.empty() ? core::join_path(dir, "gauges") : o.gauges_dir);
  for (int i = 0; i < 3; ++i) panel.frame();
  for (const auto& w : panel.warnings()) std::cerr << "gaugebench: " << w << "\n";
  // Reads the problems when it is called, so those that arise while drawing are in it. It runs on
  // both ways out: before the throw for a panel without a size, and after the picture is written.
  auto report = [&] {
    auto problems = panel.problems();
    for (const auto& p : problems) std::cerr << "gaugebench: " << p << "\n";
    return !problems.empty();
  };
  if (panel.width() <= 0 || panel.height() <= 0) {
    report();
    throw core::InputError(path + ": " + core::section_label(window.section) +
                           " has no size and no gauge to take it from");
  }
  // The picture is brought to its final size before the marks go on, so their lines and texts are
  // not stretched with it.
  core::Image picture = sized(panel.render(lighting(o)), o);
  if (o.areas) draw_panel_areas(panel, bench, picture, o.scale);
  core::write_png(o.output, picture);
  list_gauges(panel, std::cout);
  // report() stands first so that it runs, and prints, even when failed is already true.
  failed = report() || failed;
  return failed ? 1 : 0;
}

// Lists the windows without running a frame, so the counts are those known once the panels are
// built. The set is given config.order whole, which is why config.order[i] names the window of
// set[i].
int windows(const Options& o) {
  const std::string& path = o.positional[0];
  check_panel_file(path);
  core::PanelConfig config = core::load_panel_config(path);
  bool failed = report_file_problems(config, path);
  if (config.windows.empty()) throw core::InputError(path + ": no [WindowNN] section");
  host::Workbench bench;
  bench.variables.load_cruise();
  std::string dir = folder_of(path);
  host::PanelSet set(bench, config, config.order, dir,
                     o.gauges_dir.empty() ? core::join_path(dir, "gauges") : o.gauges_dir);
  std::vector<std::vector<std::string>> rows = {
      {"section", "title", "ident", "state", "canvas", "bitmap", "gauges", "problems"}};
  for (size_t i = 0; i < set.size(); ++i) {
    const core::PanelWindow& w = set.window(i);
    const host::Panel& p = set[i];
    std::string label = core::section_label(w.section);
    size_t errors = p.problems().size(), warnings = p.warnings().size();
    // Two errors and one warning give "2 errors, 1 warning"; three warnings alone give "3
    // warnings".
    std::string problems = errors + warnings == 0 ? "none" : "";
    if (errors) problems += std::to_string(errors) + (errors == 1 ? " error" : " errors");
    if (errors && warnings) problems += ", ";
    if (warnings) problems += std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    rows.push_back({label.substr(1, label.size() - 2), w.title.empty() ? "-" : w.title,
                    w.ident.empty() ? "-" : w.ident, window_state(config, config.order[i]),
                    std::to_string(p.width()) + " x " + std::to_string(p.height()),
                    w.background.empty() ? "-" : w.background, std::to_string(p.items().size()),
                    problems});
  }
  print_table(rows, std::cout);
  for (const auto& w : set.warnings()) std::cerr << "gaugebench: " << w << "\n";
  auto problems = set.problems();
  for (const auto& p : problems) std::cerr << "gaugebench: " << p << "\n";
  return failed || !problems.empty() ? 1 : 0;
}

int play(const Options& o) {
  expect(o, 1, "play");
  const std::string& path = o.positional[0];
  check_input_file(path, "scenario");
  // The pair it writes, which -o names without or with ".png".
  if (!o.output.empty())
    for (const char* extension : {".png", ".txt"})
      refuse_overwriting(output_base(o.output) + extension, o, "-o");
  // The target's variables files, before the lines that set variables are read.
  core::Scenario sc = core::load_scenario(path, [&](const core::Scenario& s) {
    // For a panel, the gauges folder follows the same rule as the one worked out for host::Panel
    // below. The two have to change together, or files would be declared for a folder other than
    // the one the gauges are loaded from.
    const std::string target = core::scenario_file(path, s.target);
    if (!s.panel)
      declare_beside(target);
    else
      declare_panel(target, !o.gauges_dir.empty() ? o.gauges_dir
                                                  : core::join_path(folder_of(target), "gauges"));
  });
  host::Workbench bench;
  set_variables(o, bench);
  for (const auto& f : sc.states)
    core::load_state_file(core::scenario_file(path, f), bench.variables);

  // Whatever is wrong with the file the target line names is told with that line.
  std::string target = core::scenario_file(path, sc.target);
  std::string where = path + ":" + std::to_string(sc.target_line) + ": ";
  core::PanelConfig config;
  core::PanelWindow window;
  try {
    window = host::scenario_window(sc, target, config);
  } catch (const core::InputError& e) { throw core::InputError(where + e.what()); }
  bool failed = report_file_problems(config, target, where);
  std::string gauges = !o.gauges_dir.empty() ? o.gauges_dir
                       : sc.panel            ? core::join_path(folder_of(target), "gauges")
                                             : folder_of(target);
  host::Panel panel(bench, window, target, folder_of(target), gauges);
  for (const auto& w : panel.warnings()) std::cerr << "gaugebench: " << where << w << "\n";
  for (const auto& p : panel.problems()) {
    std::cerr << "gaugebench: " << where << p << "\n";
    failed = true;
  }
  if (failed) return 1;  // a timeline on a panel with gauges missing would show nothing true
  host::Timeline timeline(bench, panel, sc, path);

  // A long scenario tells how far it is every few seconds; standard output is the key events.
  using Clock = std::chrono::steady_clock;
  constexpr auto kProgressEvery = std::chrono::seconds(3);
  auto next_progress = Clock::now() + kProgressEvery;
  // The animation and the key events are written as they come, so that a long scenario takes
  // no more memory than a short one; the animation becomes OUT.png when it is whole.
  std::unique_ptr<core::AnimationFile> animation;
  std::ofstream log;
  if (!o.output.empty()) {
    std::string base = output_base(o.output);
    // Created before the log is opened: should that fail, the throw destroys the unfinished
    // animation and its part file goes with it.
    animation = std::make_unique<core::AnimationFile>(base + ".png");
    log.open(base + ".txt", std::ios::binary);
    if (!log) throw core::InputError(base + ".txt: cannot write the key events");
    SetConsoleCtrlHandler(on_interrupt, TRUE);
  }
  // Takes the handler off on every way out, exceptions included. Without -o nothing was
  // registered, and the call then fails without effect.
  struct Handler {
    ~Handler() { SetConsoleCtrlHandler(on_interrupt, FALSE); }
  } handler;
  auto pass_on_events = [&] {
    for (const auto& e : bench.events) {
      std::string line = core::format_event(e);
      std::cout << line << "\n";
      if (log.is_open()) log << line << "\n";
    }
    // Emptied after each pass, so an event is written once and the list does not grow with the
    // scenario.
    bench.events.clear();
  };
  for (long i = 0; i < timeline.frames(); ++i) {
    // Looked at between frames, so the one under way is complete. Returning without finish() lets
    // the animation's destructor remove its part file; the key events written so far stay in the
    // .txt file. Frame 90 at an interval of 0.05 s is told as 4.5 s.
    if (interrupted) {
      std::cerr << "gaugebench: " << path << ": stopped at "
                << core::printf_text("%.1f", double(i) * timeline.frame_interval())
                << " s; no animation written\n";
      return 130;
    }
    timeline.run_frame(i);
    // Rendered after the frame has run, so the picture shows its result. All pictures must have
    // one size, as AnimationWriter throws when it changes.
    if (animation) animation->add(sized(panel.render(lighting(o)), o), timeline.frame_interval());
    pass_on_events();
    if (Clock::now() >= next_progress) {
      char line[160];
      std::snprintf(line, sizeof line, "%.1f of %.1f s played (frame %ld of %ld)",
                    double(i) * timeline.frame_interval(), sc.end, i + 1, timeline.frames());
      std::cerr << "gaugebench: " << path << ": " << line << std::endl;
      next_progress = Clock::now() + kProgressEvery;
    }
  }
  pass_on_events();
  if (animation) animation->finish();
  // A stream that has failed once stays failed, so this one test also finds a write that went
  // wrong many frames ago.
  if (log.is_open() && !log.flush())
    throw core::InputError(output_base(o.output) + ".txt: cannot write the key events");
  for (const auto& p : panel.problems()) std::cerr << "gaugebench: " << p << "\n";
  return panel.problems().empty() ? 0 : 1;
}

}  // namespace cli
