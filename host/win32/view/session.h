// What the live window shows, apart from the window: a panel running on a workbench, a scenario
// playing on it, and the module files watched for rebuilds.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/core/panel_config.h"
#include "host/core/scenario.h"
#include "host/win32/area_probe.h"
#include "host/win32/panel.h"
#include "host/win32/timeline.h"
#include "host/win32/workbench.h"

namespace view {

struct Setup {
  core::PanelWindow window;  // the gauges to show: the main window
  // The other windows the simulator builds, in title order: pop-ups over the main window.
  std::vector<core::PanelWindow> popups;
  std::string config_name;  // the panel or module file, for messages
  std::string panel_dir;    // where the window's background is
  std::string gauges_dir;   // where its modules are
  // The default flight state: the variables at the start and after a reset.
  std::function<void(host::Workbench&)> default_state = [](host::Workbench& b) {
    b.variables.load_cruise();
  };
  // The wall clock a scenario plays by, in seconds.
  std::function<double()> clock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
};

// The modules are loaded from copies in a folder of their own, so that their files stay free to
// be rebuilt while the window runs (Windows keeps a loaded module's file locked). Each reload
// copies into a new subfolder. The folder holds a lock file open while the window runs, so that
// the folders of windows that did not end well (ended by a signal, or by a gauge) are found and
// removed by the next window.
class WorkingCopies {
 public:
  WorkingCopies();
  ~WorkingCopies();  // the folder and every copy in it removed
  WorkingCopies(const WorkingCopies&) = delete;
  WorkingCopies& operator=(const WorkingCopies&) = delete;

  std::string next_folder();  // a new, empty subfolder
  // The user's path for a path that lies in a copy's folder, `original_dir` its folder.
  std::string original(std::string text, const std::string& original_dir) const;

 private:
  std::string root_;
  HANDLE lock_ = INVALID_HANDLE_VALUE;
  int folders_ = 0;
};

class Session {
 public:
  // Throws core::InputError when the window has nothing to show.
  explicit Session(Setup setup);
  ~Session();

  host::Workbench& bench() { return bench_; }
  // The window worked in: the one last clicked or opened (the main window at the start).
  host::Panel& panel() { return (*panels_)[active_]; }
  const host::Panel& panel() const { return (*panels_)[active_]; }

  // The windows: 0 the main one, then the pop-ups. Each stands on a screen of the main
  // window's size where its keys put it (core::screen_place); every one runs, shown or not.
  size_t window_count() const { return panels_->size(); }
  host::Panel& window(size_t i) { return (*panels_)[i]; }
  const core::PanelWindow& window_setup(size_t i) const { return panels_->window(i); }
  size_t active() const { return active_; }
  bool shown(size_t i) const { return shown_[i]; }
  // Shows or hides a pop-up (the main window stays); a window shown comes on top and is
  // worked in, a window hidden gives the work back to the topmost one shown.
  void show(size_t i, bool on);
  void activate(size_t i);                                           // on top and worked in
  const std::vector<size_t>& stacking() const { return stacking_; }  // bottom first
  int screen_width() const { return panels_->operator[](0).width(); }
  int screen_height() const { return panels_->operator[](0).height(); }
  core::PanelRect screen_rect(size_t i) const;
  // A pop-up moved on the screen by (dx, dy) screen pixels; its place since, in parts of the
  // screen (as window_pos= gives it), or none while it stands where the file puts it.
  void move_window(size_t i, int dx, int dy);
  std::optional<std::pair<double, double>> moved_place(size_t i) const { return moved_[i]; }
  void forget_move(size_t i) { moved_[i].reset(); }
  void place_window(size_t i, std::optional<std::pair<double, double>> place) {
    if (i < moved_.size()) moved_[i] = place;
  }
  // Whether the layout mode writes a moved window's place into a section that has no
  // window_pos= line (one that has it gets it rewritten in any case).
  bool add_window_pos = false;
  // Every window shown drawn; each one's picture is then window(i).picture().
  void render(core::Lighting lighting) { panels_->render(lighting, shown_); }
  // The topmost window shown at screen pixel (x, y), or none.
  std::optional<size_t> window_at(int x, int y) const;
  const Setup& setup() const { return setup_; }
  std::string title() const;  // the file and the window shown

  // Called in every frame of the panel's own (no scenario playing), after the clock moved on
  // and before the gauges' frame: where a recording hands its mouse actions to the gauges, as
  // a scenario's timeline does.
  std::function<void()> on_tick;
  // A variable set from the window, and who wants to know (of a reset too).
  void set_variable(uint32_t token, double value);
  std::function<void(uint32_t token, double value)> on_set;

  // A module file made one of the panel's, for a gauge line to be added: copied beside the
  // others and watched for rebuilds. Returns its name as lines name it.
  std::string add_module(const std::string& path);

  // What each area of each item sends (empty for an item that does not run), found on a copy
  // of its module of its own, once for each module's gauge until it is reloaded.
  std::vector<std::vector<host::AreaProbe>> area_probes();

  // One frame at the panel rate: when a scenario plays, every frame of its timeline due by the
  // wall clock (the window shows only the latest when frames come late); else the clock and
  // the held buttons' repeats moved on and one frame of every gauge.
  void frame();
  // The default flight state again; the button released and the scenario stopped.
  void reset();

  // Plays a scenario on the shown panel from the default flight state and its own state files.
  // Throws core::InputError for a bad file or a mouse step on a gauge that is not shown.
  void play(const std::string& path);
  void stop();
  bool playing() const { return timeline_ != nullptr; }
  double play_time() const { return play_time_; }  // of the timeline's latest frame
  double play_end() const { return scenario_ ? scenario_->end : 0; }
  long frames_not_shown() const { return not_shown_; }  // of the scenario playing

  // Reloads every shown module whose file changed and then stayed as it is for one more call,
  // so that a file being written is not taken half done. Call it about once a second.
  // Returns the modules reloaded.
  std::vector<std::string> poll_files();
  // Reloads the modules now, from their files, with one notice naming each module reloaded
  // once and saying why any other was not.
  void reload(const std::vector<std::string>& modules);
  void reload_all();

  // The tokens the shown gauges read: their elements' bindings and their lookups.
  std::vector<uint32_t> tokens_read();
  // Why an item does not run, with the user's paths; empty when it runs.
  std::string problem(const host::PanelItem& item) const;
  std::vector<std::string> problems() const;

  std::string notice;  // the last thing that happened, for the status line

 private:
  struct Watch {
    std::string module;  // as the window names it
    std::string source;  // its file in the gauges folder
    FILETIME loaded{}, seen{};
  };
  Watch* watch(const std::string& module);
  std::string reload(Watch& w);  // why it was not reloaded, or empty

  Setup setup_;
  WorkingCopies copies_;  // outlives the workbench, which holds the copies loaded
  host::Workbench bench_;
  std::unique_ptr<host::PanelSet> panels_;
  size_t active_ = 0;
  std::vector<bool> shown_;
  std::vector<std::optional<std::pair<double, double>>> moved_;
  std::vector<size_t> stacking_;
  std::vector<Watch> watches_;
  std::string first_folder_;  // the copies the panel started with, and the modules added
  std::map<std::string, std::vector<host::AreaProbe>> probes_;  // by module and gauge
  std::set<uint32_t> looked_up_;
  std::unique_ptr<core::Scenario> scenario_;
  std::unique_ptr<host::Timeline> timeline_;
  long play_frame_ = 0;  // the timeline's next frame
  double play_time_ = 0;
  double play_start_ = 0;  // on the wall clock
  long not_shown_ = 0;     // frames run in a window frame that ran a later one too
};

}  // namespace view
