#include "host/win32/view/commands.h"

#include <commdlg.h>

#include <string>

#include "host/win32/view/window.h"

namespace view {

namespace {

enum Id : int {
  kSeparator = -1,
  kPlay = 1001, kStop, kReset, kReload, kExit,
  kLighting, kCalibration, kZoomIn, kZoomOut, kActualSize, kFit,
};

struct CommandInfo {
  int id;           // 0: the rest of the menu is empty
  const char* text; // the menu item, its key after the tab
  UINT keys[3];     // the virtual keys that run it
};

struct Menu {
  const char* title;
  CommandInfo items[8];
};

const Menu kMenus[] = {
    {"&Panel",
     {{kPlay, "&Play a scenario...\tP", {'P'}},
      {kStop, "&Stop the scenario\tEsc", {VK_ESCAPE}},
      {kSeparator, nullptr, {}},
      {kReset, "&Reset to the default flight state\tR", {'R'}},
      {kReload, "Re&load the modules\tF5", {VK_F5}},
      {kSeparator, nullptr, {}},
      {kExit, "E&xit", {}}}},
    {"&View",
     {{kLighting, "&Night lighting\tL", {'L'}},
      {kCalibration, "&Calibration overlay\tC", {'C'}},
      {kSeparator, nullptr, {}},
      {kZoomIn, "Zoom &in\t+", {VK_OEM_PLUS, VK_ADD}},
      {kZoomOut, "Zoom &out\t-", {VK_OEM_MINUS, VK_SUBTRACT}},
      {kActualSize, "&Actual size\t0", {'0', VK_NUMPAD0}},
      {kFit, "&Fit the window to the panel\tF", {'F'}}}},
};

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
  } catch (const std::exception& e) {
    window.session().notice = e.what();
  }
}

}  // namespace

HMENU make_menu() {
  HMENU bar = CreateMenu();
  for (const auto& m : kMenus) {
    HMENU popup = CreatePopupMenu();
    for (const auto& c : m.items) {
      if (c.id == kSeparator) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
      else if (c.id) AppendMenuA(popup, MF_STRING, c.id, c.text);
    }
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), m.title);
  }
  return bar;
}

void update_menu(HMENU menu, const Window& window) {
  auto tick = [&](int id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  tick(kLighting, window.lighting() == core::Lighting::Night);
  tick(kCalibration, window.calibration());
}

std::optional<int> command_for_key(UINT key) {
  for (const auto& m : kMenus)
    for (const auto& c : m.items)
      for (UINT k : c.keys)
        if (k && k == key) return c.id;
  return std::nullopt;
}

bool run_command(int id, Window& window) {
  Session& s = window.session();
  try {
    switch (id) {
      case kPlay: play(window); break;
      case kStop:
        if (s.playing()) s.notice = "the scenario was stopped";
        s.stop();
        break;
      case kReset: s.reset(); break;
      case kReload: s.reload_all(); break;
      case kExit: DestroyWindow(window.handle()); return true;
      case kLighting: window.toggle_lighting(); break;
      case kCalibration: window.toggle_calibration(); break;
      case kZoomIn: window.zoom(+1); break;
      case kZoomOut: window.zoom(-1); break;
      case kActualSize: window.zoom(0); break;
      case kFit: window.fit(); break;
      default: return false;
    }
  } catch (const std::exception& e) {
    s.notice = e.what();  // a state file that went missing, say
  }
  return true;
}

}  // namespace view
