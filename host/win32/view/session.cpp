/*
 * Runs a panel's windows frame by frame, live or from a scenario, and swaps gauge modules while
 * they run. The modules are loaded from copies in a temporary folder, so that their source files
 * can be rebuilt meanwhile; poll_files watches the sources' write times and reload brings in a
 * fresh copy. A timeline refers to the gauges it was built on, so stop() has to come before they
 * are replaced. A follower such as a recorder learns of live frames and variable changes through
 * on_tick and on_set.
 */
#include "host/win32/view/session.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "host/core/paths.h"
#include "host/win32/files.h"
#include "host/core/text.h"
#include "host/win32/scene.h"

namespace view {

namespace {

// False when the file is not there or cannot be asked; `time` is then left alone.
bool write_time(const std::string& path, FILETIME& time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(host::wide_path(path).c_str(), GetFileExInfoStandard, &data))
    return false;
  time = data.ftLastWriteTime;
  return true;
}

bool same_time(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

// Buttons held by the window's mouse or by a scenario.
void release_buttons(host::Workbench& bench, host::Panel& panel) {
  panel.release();
  // Ends presses that the panel's own release did not, by asking each gauge whether its mouse is
  // still held.
  for (auto& item : panel.items())
    if (item.instance && item.instance->mouse.held()) bench.release(*item.instance);
}

}  // namespace

constexpr char kCopiesPrefix[] = "gaugebench-view-";
constexpr char kLockName[] = "\\in-use";

namespace {

// The working copies of windows that are gone: their lock file is not held (or, of a folder
// that has none, it is older than a minute: a window makes its lock at once).
void remove_abandoned_copies(const std::string& base) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((base + kCopiesPrefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts units of 100 nanoseconds, 10,000,000 to the second, so the limit below is 60
  // seconds.
  auto ticks = [](const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    std::string folder = base + found.cFileName;
    // Opened without sharing, as the owner holds it: while the owner runs this fails with a
    // sharing violation, and success means nobody holds the lock.
    HANDLE lock = CreateFileA((folder + kLockName).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    // Closed before the folder is removed, since the open lock file would keep it from being
    // deleted.
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    bool abandoned = lock != INVALID_HANDLE_VALUE ||
                     (error == ERROR_FILE_NOT_FOUND &&
                      ticks(now) - ticks(found.ftCreationTime) > 60ull * 10'000'000);
    std::error_code ignored;
    if (abandoned) std::filesystem::remove_all(folder, ignored);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

WorkingCopies::WorkingCopies() {
  char temp[MAX_PATH];
  DWORD n = GetTempPathA(sizeof temp, temp);
  std::string base = n > 0 && n < sizeof temp ? std::string(temp, n) : ".\\";
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  // Done before this process makes its own folder, so the search cannot come upon it.
  remove_abandoned_copies(base);
  for (unsigned i = 0;; ++i) {
    // The process id keeps running windows apart. The counter steps past folders that exist
    // already, such as one left by an ended process whose id was given out again.
    root_ = base + kCopiesPrefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i);
    if (CreateDirectoryA(root_.c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS || i > 1000)
      throw std::runtime_error(root_ + ": cannot make a folder for the modules' working copies");
  }
  // Held without sharing until the process ends, however it ends.
  lock_ = CreateFileA((root_ + kLockName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
}

WorkingCopies::~WorkingCopies() {
  // The lock is let go first, or its file and the folder around it could not be removed. Removal
  // errors are ignored; what stays is left to a later window's clean-up.
  if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

// A new folder for each call, so copies of one module can keep its file name and still be loaded
// as separate images.
std::string WorkingCopies::next_folder() {
  std::string folder = root_ + "\\" + std::to_string(folders_++);
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Turns paths of working copies in a message back into source paths: with root_
// "C:\T\gaugebench-view-12-0" and original_dir "D:\g", "C:\T\gaugebench-view-12-0\3\fuel.gau"
// becomes "D:\g\fuel.gau". The backslash and the folder's number go with the root.
std::string WorkingCopies::original(std::string text, const std::string& original_dir) const {
  for (size_t at = text.find(root_); at != std::string::npos; at = text.find(root_, at)) {
    size_t end = at + root_.size();
    if (end < text.size() && text[end] == '\\') ++end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    text.replace(at, end - at, original_dir);
    // The search goes on after the inserted text, so it ends even if original_dir contains root_.
    at += original_dir.size();
  }
  return text;
}

// The order matters: default variables first, then the module copies, then the panels that load
// from that folder, and last the gauges' settling.
Session::Session(Setup setup) : setup_(std::move(setup)) {
  setup_.default_state(bench_);
  std::string folder = first_folder_ = copies_.next_folder();
  std::vector<core::PanelWindow> windows{setup_.window};
  windows.insert(windows.end(), setup_.popups.begin(), setup_.popups.end());
  for (const auto& window : windows)
    for (const auto& line : window.gauges) {
      // Several gauges can come from one module, in any window; it is copied and watched once,
      // whatever the case of its name.
      if (watch(line.module)) continue;
      Watch w{line.module, core::join_path(setup_.gauges_dir, line.module + ".gau")};
      if (write_time(w.source, w.loaded))
        host::copy_file(w.source, folder + "\\" + line.module + ".gau");
      // A module whose source is missing is watched all the same, so poll_files can pick it up
      // when the file appears.
      w.seen = w.loaded;
      watches_.push_back(w);
    }
  panels_ = std::make_unique<host::PanelSet>(bench_, std::move(windows), setup_.config_name,
                                             setup_.panel_dir, folder);
  if (panel().width() <= 0 || panel().height() <= 0)
    throw core::InputError(setup_.config_name +
                           ": the window has no size and no gauge to take it from");
  moved_.resize(panels_->size());
  for (size_t i = 0; i < panels_->size(); ++i) {
    // Window 0 is shown whatever its setting; a pop-up without one is shown too. stacking_ holds
    // the shown windows from bottom to top.
    shown_.push_back(i == 0 || panels_->window(i).visible.value_or(true));
    if (shown_.back()) stacking_.push_back(i);
    for (auto& item : window(i).items())
      if (item.instance) host::settle(bench_, *item.instance);
  }
}

// A shown window comes to the top and becomes active; hiding the active one passes that on to the
// topmost left. Window 0 cannot be hidden, so it stays in stacking_.
void Session::show(size_t i, bool on) {
  if (i == 0 || i >= shown_.size()) return;
  shown_[i] = on;
  std::erase(stacking_, i);
  if (on) {
    stacking_.push_back(i);
    active_ = i;
  } else if (active_ == i) {
    active_ = stacking_.empty() ? 0 : stacking_.back();
  }
}

void Session::activate(size_t i) {
  if (i >= shown_.size() || !shown_[i]) return;
  if (i != 0) {  // the main window stays under the pop-ups: it is the screen
    std::erase(stacking_, i);
    stacking_.push_back(i);
  }
  active_ = i;
}

core::PanelRect Session::screen_rect(size_t i) const {
  if (i == 0) return {0, 0, screen_width(), screen_height()};  // the screen is the main window's
  const host::Panel& p = (*panels_)[i];
  core::PanelWindow placed = panels_->window(i);
  // A position the user dragged the window to takes the place of the configured one.
  if (moved_[i]) placed.window_pos = moved_[i];
  return core::screen_place(placed, p.width(), p.height(), screen_width(), screen_width(),
                            screen_height());
}

void Session::move_window(size_t i, int dx, int dy) {
  if (i == 0 || i >= moved_.size()) return;
  core::PanelRect r = screen_rect(i);
  // Positions are kept as parts of the screen, rounded to thousandths: pixel 250 of 1920 is stored
  // as 0.13. A move can therefore land a pixel or so off. The lower limit of 1 avoids dividing by
  // zero.
  auto part = [](int v, int of) { return std::round(1000.0 * v / std::max(1, of)) / 1000; };
  moved_[i] = {part(r.x + dx, screen_width()), part(r.y + dy, screen_height())};
}

// Searches from the top down, so the window in front wins. The right and bottom edges are outside:
// a window at 0 that is 100 wide ends with pixel 99.
std::optional<size_t> Session::window_at(int x, int y) const {
  for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
    core::PanelRect r = screen_rect(*it);
    if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return *it;
  }
  return std::nullopt;
}

Session::~Session() = default;

std::string Session::title() const {
  const std::string& window = window_setup(active_).title;
  return setup_.config_name + (window.empty() ? "" : " (" + window + ")");
}

// The pointer leads into watches_, so it holds only until a module is added.
Session::Watch* Session::watch(const std::string& module) {
  for (auto& w : watches_)
    if (core::same_ignoring_case(w.module, module)) return &w;
  return nullptr;
}

void Session::frame() {
  if (timeline_) {
    // The scenario keeps real time: every frame due by now runs, its steps and its gauges'
    // frame, and the window draws what the last one left.
    double now = setup_.clock() - play_start_;
    long ran = 0;
    // Frame n is due at n intervals. At 0.05 s a frame and 0.12 s elapsed, frames 0, 1 and 2 run
    // in one call and two count as not shown. The small margin keeps rounding from delaying a
    // frame that is due.
    auto due = [&] { return double(play_frame_) * timeline_->frame_interval() <= now + 1e-9; };
    for (; play_frame_ < timeline_->frames() && due(); ++ran) timeline_->run_frame(play_frame_++);
    // play_frame_ is already the next frame to run, hence the one less.
    if (ran > 0) play_time_ = double(play_frame_ - 1) * timeline_->frame_interval();
    not_shown_ += std::max(0L, ran - 1);
    if (play_frame_ >= timeline_->frames()) {
      notice = "the scenario has ended";
      if (not_shown_)
        notice += "; " + std::to_string(not_shown_) + " of " + std::to_string(timeline_->frames()) +
                  " frames not shown (slow frames)";
      timeline_.reset();
      scenario_.reset();
    }
    return;
  }
  // The follower is called after time has moved on and before the gauges run, so input that a
  // recorder hands over reaches them in this same frame.
  bench_.advance(host::Workbench::kFrameInterval);
  if (on_tick) on_tick();
  panels_->frame();
}

void Session::set_variable(uint32_t token, double value) {
  bench_.variables.set(token, value);
  if (on_set) on_set(token, value);
}

// A module already watched is not copied again, and its name comes back as first written.
// Otherwise the copy goes to the folder the panels were given at the start, and the watch is added
// only when that worked.
std::string Session::add_module(const std::string& path) {
  std::string name = core::file_stem(path);
  if (watch(name)) return watch(name)->module;
  Watch w{name, path};
  if (!write_time(w.source, w.loaded) ||
      !host::copy_file(w.source, first_folder_ + "\\" + name + ".gau"))
    throw core::InputError(path + ": cannot read the module file");
  w.seen = w.loaded;
  watches_.push_back(w);
  return name;
}

// Gives one entry per item of the panel, in order, empty for an item without a running gauge, so
// callers can match them by index.
std::vector<std::vector<host::AreaProbe>> Session::area_probes() {
  std::vector<std::vector<host::AreaProbe>> out;
  for (const auto& item : panel().items()) {
    out.emplace_back();
    if (!item.instance || item.instance->faulted()) continue;
    std::string key = item.instance->module->name + "!" + item.instance->header->name;
    auto it = probes_.find(key);
    if (it == probes_.end()) {
      // A copy of its own: a module's statics are shared by every instance in its image.
      std::string copy = copies_.next_folder() + "\\" + item.instance->module->name + ".gau";
      std::vector<host::AreaProbe> probes;
      try {
        if (host::copy_file(item.instance->module->path, copy))
          probes = host::probe_areas(copy, item.instance->header->name, bench_);
      } catch (const std::exception& e) { notice = copies_.original(e.what(), setup_.gauges_dir); }
      // Stored even when probing failed, so the attempt is not repeated at every call; reloading
      // the module clears the entry.
      it = probes_.emplace(key, std::move(probes)).first;
    }
    out.back() = it->second;
  }
  return out;
}

void Session::stop() {
  if (!timeline_) return;
  // Buttons are let go before the timeline is dropped, or a press the scenario began would stay
  // held.
  for (size_t i = 0; i < window_count(); ++i) release_buttons(bench_, window(i));
  timeline_.reset();
  scenario_.reset();
}

void Session::reset() {
  stop();
  // stop() returns early when nothing plays, so buttons held by the live mouse are let go here.
  for (size_t i = 0; i < window_count(); ++i) release_buttons(bench_, window(i));
  std::map<uint32_t, double> was = bench_.variables.values();
  bench_.variables.clear();
  setup_.default_state(bench_);
  notice = "the default flight state";
  // Every variable the reset changed, for whoever follows the changes (a recording).
  if (!on_set) return;
  // The negated comparison also reports a NaN that stayed NaN, since NaN equals nothing. Variables
  // that the default state lacks are reported as 0 below.
  for (const auto& [token, value] : bench_.variables.values())
    if (auto it = was.find(token); it == was.end() || !(it->second == value)) on_set(token, value);
  for (const auto& [token, value] : was)
    if (!bench_.variables.values().count(token)) on_set(token, 0);
}

void Session::play(const std::string& path) {
  // Both are built before anything is reset, so a scenario that cannot be loaded throws and leaves
  // the session as it was. They are stored only after reset(), whose stop() would discard them.
  auto scenario = std::make_unique<core::Scenario>(core::load_scenario(path));
  auto timeline = std::make_unique<host::Timeline>(bench_, window(0), *scenario, path);
  reset();
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (const auto& f : scenario->states)
    core::load_state_file((folder / f).string(), bench_.variables);
  scenario_ = std::move(scenario);
  timeline_ = std::move(timeline);
  play_frame_ = 0;
  play_time_ = 0;
  not_shown_ = 0;
  // The clock is read last, so the time spent loading does not make frames overdue at the start.
  play_start_ = setup_.clock();
  notice = "playing " + path;
}

std::string Session::reload(Watch& w) {
  FILETIME time;
  // The time is taken before the copy: if the source is written again meanwhile, its newer time
  // differs from `loaded` and poll_files sees it.
  if (!write_time(w.source, time))
    return w.source + " is not there (the loaded module keeps running)";
  std::string copy = copies_.next_folder() + "\\" + w.module + ".gau";
  if (!host::copy_file(w.source, copy)) {
    // With `seen` cleared, poll_files has to meet the same write time at two more polls before it
    // tries again.
    w.seen = {};
    return w.source + " cannot be read yet (tried again when it changes)";
  }
  panels_->reload(w.module, copy);
  // What the old module looked up or was probed for may not hold for the new one. Probe keys read
  // "module!gauge", so the part before the mark is compared.
  looked_up_.clear();
  std::erase_if(probes_, [&](const auto& p) {
    return core::same_ignoring_case(p.first.substr(0, p.first.find('!')), w.module);
  });
  w.loaded = w.seen = time;
  for (size_t i = 0; i < panels_->size(); ++i)
    for (auto& item : window(i).items())
      if (item.instance && core::same_ignoring_case(item.line.module, w.module))
        host::settle(bench_, *item.instance);
  return "";
}

void Session::reload(const std::vector<std::string>& modules) {
  std::vector<Watch*> chosen;
  // Unknown names are skipped, and a module named twice is reloaded once. The pointers stay good
  // because nothing below adds a watch.
  for (const auto& m : modules)
    if (Watch* w = watch(m); w && std::find(chosen.begin(), chosen.end(), w) == chosen.end())
      chosen.push_back(w);
  if (chosen.empty()) return;
  bool was_playing = playing();
  stop();  // the timeline holds the old gauges
  std::string names, problems;
  int reloaded = 0;
  for (Watch* w : chosen) {
    std::string problem = reload(*w);
    if (!problem.empty()) {
      problems += "; " + problem;
      continue;
    }
    names += (reloaded++ ? ", " : "") + w->module;
  }
  if (reloaded > 1)
    notice = "reloaded " + std::to_string(reloaded) + " modules: " + names;
  else if (reloaded == 1)
    notice = "reloaded " + names;
  else
    notice = "nothing reloaded";
  notice += problems + (was_playing ? "; the scenario was stopped" : "");
}

void Session::reload_all() {
  std::vector<std::string> all;
  for (const auto& w : watches_) all.push_back(w.module);
  reload(all);
}

// A changed file is reloaded only when two polls in a row find the same new time, so one still
// being written is left to settle. If the first poll finds time B and the next C, C must be found
// once more.
std::vector<std::string> Session::poll_files() {
  std::vector<std::string> changed;
  for (auto& w : watches_) {
    FILETIME now;
    if (!write_time(w.source, now) || same_time(now, w.loaded)) continue;
    if (same_time(now, w.seen)) changed.push_back(w.module);
    w.seen = now;
  }
  reload(changed);
  return changed;
}

std::vector<uint32_t> Session::tokens_read() {
  // Lookups are moved from the bench into looked_up_, so tokens found by earlier calls stay in the
  // answer until a module is reloaded.
  looked_up_.insert(bench_.lookups.begin(), bench_.lookups.end());
  bench_.lookups.clear();
  std::set<uint32_t> tokens = looked_up_;
  for (size_t i = 0; i < window_count(); ++i)
    for (const auto& item : window(i).items()) {
      if (!item.instance) continue;
      for (const auto& s : item.instance->elements)
        for (uint32_t token : host::tokens_of(s.element)) tokens.insert(token);
    }
  // Token 0 is left out; the set gives the rest in ascending order without duplicates.
  tokens.erase(0);
  return {tokens.begin(), tokens.end()};
}

// The item's own problem comes first, then why it was not read, then the running gauge's fault;
// empty when there is none.
std::string Session::problem(const host::PanelItem& item) const {
  std::string why = item.problem.empty() ? item.unread : item.problem;
  if (why.empty() && item.instance && item.instance->faulted()) why = item.instance->fault;
  return copies_.original(why, setup_.gauges_dir);
}

std::vector<std::string> Session::problems() const {
  std::vector<std::string> out;
  for (const auto& p : panels_->problems()) out.push_back(copies_.original(p, setup_.gauges_dir));
  return out;
}

}  // namespace view
