/*
 * One table describes the menus, and the menu bar and both key lookups are built from it, so an
 * item, its label and its keys stand together. A menu click or a key lookup yields a command id,
 * and run_command() turns that id into calls on the window or its session. Commands that need a
 * file or a choice first ask in a modal dialog or popup, and cancelling leaves everything as it
 * was. Exceptions are turned into notices instead of reaching the message loop.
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

// clang-format off
enum Id : int {
  // Not 0, because a zero id marks the unused tail of a menu's item array.
  kSeparator = -1,
  kPlay = 1001, kStop, kReset, kReload, kExit,
  kLighting, kCalibration, kZoomIn, kZoomOut, kActualSize, kFit,
  kRecord, kAreas, kLayout, kGrid, kAddGauge, kSave, kUndo, kRedo,
};
// clang-format on

struct CommandInfo {
  int id;                // 0: the rest of the menu is empty
  const char* text;      // the menu item, its key after the tab
  // Unused entries are 0 and the lookup skips them. Letters and digits are their own virtual key
  // codes, letters in upper case.
  UINT keys[3];          // the virtual keys that run it
  UINT control_key = 0;  // the key that runs it with Ctrl
};

struct Menu {
  const char* title;
  // Slots that the table leaves out are zeroed, which gives them id 0; an eleventh item would not
  // compile.
  CommandInfo items[10];
};

// The text after a tab is only a label. A changed shortcut needs both the label and the key entry
// changed.
const Menu kMenus[] = {
    {"&Panel",
     {{kPlay, "&Play a scenario...\tP", {'P'}},
      {kStop, "&Stop the scenario\tEsc", {VK_ESCAPE}},
      {kRecord, "Re&cord a session...", {}},
      {kSeparator, nullptr, {}},
      {kReset, "&Reset to the default flight state\tR", {'R'}},
      {kReload, "Re&load the modules\tF5", {VK_F5}},
      {kSeparator, nullptr, {}},
      {kExit, "E&xit", {}}}},
    {"&View",
     {{kLighting, "&Night lighting\tL", {'L'}},
      {kCalibration, "&Calibration overlay\tC", {'C'}},
      {kAreas, "&Mouse areas\tM", {'M'}},
      {kSeparator, nullptr, {}},
      {kZoomIn, "Zoom &in\t+", {VK_OEM_PLUS, VK_ADD}},
      {kZoomOut, "Zoom &out\t-", {VK_OEM_MINUS, VK_SUBTRACT}},
      {kActualSize, "&Actual size\t0", {'0', VK_NUMPAD0}},
      {kFit, "&Fit the window to the panel\tF", {'F'}}}},
    {"&Layout",
     {{kLayout, "&Layout mode\tE", {'E'}},
      {kGrid, "Snap to a &grid\tG", {'G'}},
      {kAddGauge, "&Add a gauge...", {}},
      {kSeparator, nullptr, {}},
      {kUndo, "&Undo\tCtrl+Z", {}, 'Z'},
      {kRedo, "&Redo\tCtrl+Y", {}, 'Y'},
      {kSeparator, nullptr, {}},
      {kSave, "&Save the panel file\tCtrl+S", {}, 'S'}}},
};

// Returns an empty string when the dialog is cancelled or fails. The filter is a list of name and
// pattern pairs, each ended by a zero byte, with one more zero at the end.
std::string ask_file(Window& window, const char* filter, const char* title, bool save) {
  char path[MAX_PATH] = "";
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window.handle();
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = title;
  // Appended when the user types a name without an extension.
  dialog.lpstrDefExt = save ? "scenario" : nullptr;
  dialog.Flags =
      OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  bool chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  return chosen ? path : "";
}

// A toggle: while a recording runs, the same command ends it and asks for nothing.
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
    host::Module m = host::open_module(path);
    // The names are copied into strings so that the menu below can use them after the module is
    // closed.
    for (const auto* g : m.gauges) names.push_back(g->name);
    host::close_module(m);
  } catch (const std::exception& e) {
    window.show_notice(e.what());
    return;
  }
  std::string gauge = names.empty() ? "" : names[0];
  if (names.size() > 1) {
    HMENU menu = CreatePopupMenu();
    // Ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen; the second name has
    // id 2 and is read back as names[1].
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

}  // namespace

HMENU make_menu() {
  HMENU bar = CreateMenu();
  for (const auto& m : kMenus) {
    HMENU popup = CreatePopupMenu();
    for (const auto& c : m.items) {
      if (c.id == kSeparator)
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
      else if (c.id)
        AppendMenuA(popup, MF_STRING, c.id, c.text);
    }
    // The bar owns the popup from here on, and destroying the bar destroys it too.
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), m.title);
  }
  return bar;
}

void update_menu(HMENU menu, Window& window) {
  auto tick = [&](int id, bool on) {
    CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  tick(kLighting, window.lighting() == core::Lighting::Night);
  tick(kCalibration, window.calibration());
  tick(kAreas, window.areas_shown());
  tick(kLayout, window.layout() != nullptr);
  // The grid switch belongs to the layout mode, so without one its item is unticked.
  tick(kGrid, window.layout() && window.layout()->grid());
  tick(kRecord, window.recording());
}

// The test for a nonzero k keeps a key code of 0 from matching the unused slots. The first match
// in table order wins, so a key should stand in one item only.
std::optional<int> command_for_key(UINT key) {
  for (const auto& m : kMenus)
    for (const auto& c : m.items)
      for (UINT k : c.keys)
        if (k && k == key) return c.id;
  return std::nullopt;
}

std::optional<int> command_for_control_key(UINT key) {
  for (const auto& m : kMenus)
    for (const auto& c : m.items)
      if (c.control_key && c.control_key == key) return c.id;
  return std::nullopt;
}

bool run_command(int id, Window& window) {
  Session& s = window.session();
  try {
    switch (id) {
      case kPlay:
        // Playing is refused during a recording and in the layout mode; the notice tells the user
        // which one to leave.
        if (window.recording())
          s.notice = "recording: stop the recording to play a scenario";
        else if (window.layout())
          s.notice = "leave the layout mode (E) to play a scenario";
        else
          play(window);
        break;
      case kStop:
        // Asked before stop(), so that Esc with nothing playing gives no notice.
        if (s.playing()) s.notice = "the scenario was stopped";
        s.stop();
        break;
      case kReset: s.reset(); break;
      case kReload: s.reload_all(); break;
      // Posted, not sent, so the window closes only after this call has returned.
      case kExit: PostMessageA(window.handle(), WM_CLOSE, 0, 0); return true;
      case kLighting: window.toggle_lighting(); break;
      case kCalibration: window.toggle_calibration(); break;
      case kZoomIn: window.zoom(+1); break;
      case kZoomOut: window.zoom(-1); break;
      // A step of 0 stands for the actual size; the two cases above pass a direction.
      case kActualSize: window.zoom(0); break;
      case kFit: window.fit(); break;
      case kRecord: record(window); break;
      case kAreas: window.toggle_areas(); break;
      case kLayout: window.toggle_layout(); break;
      case kGrid: window.toggle_grid(); break;
      case kAddGauge: add_gauge(window); break;
      case kSave: window.save(); break;
      case kUndo: window.undo(); break;
      case kRedo: window.redo(); break;
      default: return false;
    }
  } catch (const std::exception& e) {
    // The command still counts as run: the result is false only for an unknown id.
    s.notice = e.what();  // a state file that went missing, say
  }
  return true;
}

}  // namespace view
