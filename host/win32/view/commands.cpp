/*
 * One table, kMenus, drives the menu bar, its ticks, the keys and the running of commands. An item
 * has no stored id: its id is its position counted from kFirstCommand, so make_menu() and
 * for_each_command() must count alike. A key is turned into an id by one of the two lookups, a
 * menu choice is an id already, and run_command() finds the item by it and calls its function with
 * the window. The functions keep no state here: they act on the window and its session.
 */
#include "host/win32/view/commands.h"

#include <commdlg.h>

#include <string>
#include <vector>

#include "host/win32/module.h"
#include "host/win32/view/layout_mode.h"
#include "host/win32/view/window.h"

namespace view {

namespace {

// Returns an empty string when the dialog is cancelled or fails, so callers test for that. The
// filter is a list of strings ended by an extra null: the literals spell the inner nulls and the
// language adds the last one.
std::string ask_file(Window& window, const char* filter, const char* title, bool save) {
  char path[MAX_PATH] = "";
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window.handle();
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = title;
  dialog.lpstrDefExt = save ? "scenario" : nullptr;
  dialog.Flags =
      OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  bool chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  return chosen ? path : "";
}

// One menu item both starts and stops, by the state it finds. A cancelled dialog starts nothing.
void record(Window& window) {
  if (window.recording()) {
    window.stop_recording();
    return;
  }
  std::string path = ask_file(window, "Scenarios (*.scenario)\0*.scenario\0All files\0*.*\0",
                              "Record a session", true);
  if (!path.empty()) window.start_recording(path);
}

// A module file, and one of its gauges when it has more than one, from a menu of their names.
void add_gauge(Window& window) {
  std::string path = ask_file(window, "Gauge modules (*.gau)\0*.gau\0All files\0*.*\0",
                              "Add a gauge from a module", false);
  if (path.empty()) return;
  std::vector<std::string> names;
  try {
    // The module is open only while its gauges are listed. The names are copied into strings, so
    // the menu below needs nothing that belongs to the closed module.
    host::Module m = host::open_module(path);
    for (const auto* g : m.gauges) names.push_back(g->name);
    host::close_module(m);
  } catch (const std::exception& e) {
    window.show_notice(e.what());
    return;
  }
  // A module without gauges passes an empty name on, and a single gauge is taken without asking.
  std::string gauge = names.empty() ? "" : names[0];
  if (names.size() > 1) {
    HMENU menu = CreatePopupMenu();
    // Ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen. A choice of 3 is
    // names[2].
    for (size_t i = 0; i < names.size(); ++i) AppendMenuA(menu, MF_STRING, i + 1, names[i].c_str());
    POINT at;
    GetCursorPos(&at);
    int chosen =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, window.handle(), nullptr);
    DestroyMenu(menu);
    if (chosen <= 0) return;
    gauge = names[size_t(chosen) - 1];
  }
  window.add_gauge(path, gauge);
}

void play(Window& window) {
  char path[MAX_PATH] = "";
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window.handle();
  dialog.lpstrFilter = "Scenarios (*.scenario)\0*.scenario\0All files\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = "Play a scenario";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&dialog)) return;
  try {
    window.session().play(path);
  } catch (const std::exception& e) { window.session().notice = e.what(); }
}

// Recording is tested first, so its notice wins when the layout mode is on as well.
void play_scenario(Window& window) {
  Session& s = window.session();
  if (window.recording())
    s.notice = "recording: stop the recording to play a scenario";
  else if (window.layout())
    s.notice = "leave the layout mode (E) to play a scenario";
  else
    play(window);
}

// playing() is asked before stop() ends what it reports. stop() is called either way, but the
// notice is set only when a scenario was playing.
void stop_scenario(Window& window) {
  Session& s = window.session();
  if (s.playing()) s.notice = "the scenario was stopped";
  s.stop();
}

// A menu item: what it does, the keys that run it and, for a switch, whether it is on.
struct CommandInfo {
  const char* text;                    // the menu item, its key after the tab; null: no more
  void (*run)(Window&);                // null: a separator
  // Places not filled stay 0, which the key lookup skips.
  UINT keys[3] = {};                   // the virtual keys that run it
  UINT control_key = 0;                // the key that runs it with Ctrl
  bool (*checked)(Window&) = nullptr;  // a switch, ticked while it is on
};

// The text is empty, not null: a null text would end the menu at the first separator.
constexpr CommandInfo kSeparator{"", nullptr};

// Places not filled have a null text, which ends the loops over the items.
struct Menu {
  const char* title;
  CommandInfo items[10];
};

// clang-format off
const Menu kMenus[] = {
    {"&Panel",
     {{"&Play a scenario...\tP", play_scenario, {'P'}},
      {"&Stop the scenario\tEsc", stop_scenario, {VK_ESCAPE}},
      {"Re&cord a session...", record, {}, 0, [](Window& w) { return w.recording(); }},
      kSeparator,
      {"&Reset to the default flight state\tR", [](Window& w) { w.session().reset(); }, {'R'}},
      {"Re&load the modules\tF5", [](Window& w) { w.session().reload_all(); }, {VK_F5}},
      kSeparator,
      {"E&xit", [](Window& w) { PostMessageA(w.handle(), WM_CLOSE, 0, 0); }}}},
    {"&View",
     {{"&Night lighting\tL", [](Window& w) { w.toggle_lighting(); }, {'L'}, 0,
       [](Window& w) { return w.lighting() == core::Lighting::Night; }},
      {"&Calibration overlay\tC", [](Window& w) { w.toggle_calibration(); }, {'C'}, 0,
       [](Window& w) { return w.calibration(); }},
      {"&Mouse areas\tM", [](Window& w) { w.toggle_areas(); }, {'M'}, 0,
       [](Window& w) { return w.areas_shown(); }},
      kSeparator,
      {"Zoom &in\t+", [](Window& w) { w.zoom(+1); }, {VK_OEM_PLUS, VK_ADD}},
      {"Zoom &out\t-", [](Window& w) { w.zoom(-1); }, {VK_OEM_MINUS, VK_SUBTRACT}},
      {"&Actual size\t0", [](Window& w) { w.zoom(0); }, {'0', VK_NUMPAD0}},
      {"&Fit the window to the panel\tF", [](Window& w) { w.fit(); }, {'F'}}}},
    {"&Layout",
     {{"&Layout mode\tE", [](Window& w) { w.toggle_layout(); }, {'E'}, 0,
       [](Window& w) { return w.layout() != nullptr; }},
      {"Snap to a &grid\tG", [](Window& w) { w.toggle_grid(); }, {'G'}, 0,
       [](Window& w) { return w.layout() && w.layout()->grid(); }},
      {"&Add a gauge...", add_gauge},
      kSeparator,
      {"&Undo\tCtrl+Z", [](Window& w) { w.undo(); }, {}, 'Z'},
      {"&Redo\tCtrl+Y", [](Window& w) { w.redo(); }, {}, 'Y'},
      kSeparator,
      {"&Save the panel file\tCtrl+S", [](Window& w) { w.save(); }, {}, 'S'}}},
};
// clang-format on

// The menu id of the first item; the others follow in menu order, a separator counted too.
constexpr int kFirstCommand = 1001;

// Calls f(id, item) for every item of the menus that runs something.
template <typename F>
void for_each_command(F f) {
  // The break leaves one menu, and the count runs on into the next. The first menu has eight
  // entries, 1001 to 1008, so the night lighting is 1009.
  int id = kFirstCommand;
  for (const auto& m : kMenus)
    for (const auto& c : m.items) {
      if (!c.text) break;
      if (c.run) f(id, c);
      ++id;
    }
}

// Null for an unknown id and for a separator's: 1004 is counted but never passed to the function.
const CommandInfo* command(int id) {
  const CommandInfo* found = nullptr;
  for_each_command([&](int i, const CommandInfo& c) {
    if (i == id) found = &c;
  });
  return found;
}

}  // namespace

// The popups belong to the bar once appended, and DestroyMenu on the bar destroys them too.
HMENU make_menu() {
  HMENU bar = CreateMenu();
  int id = kFirstCommand;
  for (const auto& m : kMenus) {
    HMENU popup = CreatePopupMenu();
    for (const auto& c : m.items) {
      if (!c.text) break;
      if (c.run)
        AppendMenuA(popup, MF_STRING, id, c.text);
      else
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
      ++id;
    }
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), m.title);
  }
  return bar;
}

// MF_BYCOMMAND searches the popups as well, so the bar itself can be passed.
void update_menu(HMENU menu, Window& window) {
  for_each_command([&](int id, const CommandInfo& c) {
    if (c.checked)
      CheckMenuItem(menu, id, MF_BYCOMMAND | (c.checked(window) ? MF_CHECKED : MF_UNCHECKED));
  });
}

// The first item in menu order wins if two share a key. Both plus keys, VK_OEM_PLUS and VK_ADD,
// give 1013. The modifiers are not looked at here: the caller picks this lookup or the one for
// Ctrl.
std::optional<int> command_for_key(UINT key) {
  std::optional<int> found;
  for_each_command([&](int id, const CommandInfo& c) {
    for (UINT k : c.keys)
      if (k && k == key && !found) found = id;
  });
  return found;
}

// Kept apart from the plain keys: 'C' alone is the calibration overlay, but with Ctrl it finds
// nothing.
std::optional<int> command_for_control_key(UINT key) {
  std::optional<int> found;
  for_each_command([&](int id, const CommandInfo& c) {
    if (c.control_key && c.control_key == key && !found) found = id;
  });
  return found;
}

// True means that the id named a command, even if that command threw: its error is then in the
// session's notice.
bool run_command(int id, Window& window) {
  const CommandInfo* c = command(id);
  if (!c) return false;
  try {
    c->run(window);
  } catch (const std::exception& e) {
    window.session().notice = e.what();  // a state file that went missing, say
  }
  return true;
}

}  // namespace view
