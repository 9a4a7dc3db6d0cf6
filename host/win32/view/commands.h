// The window's commands: its menu, the keys that stand for them, and what they do.
#pragma once

#include <windows.h>

#include <optional>

namespace view {

class Window;

// The menu bar, each item with its key.
HMENU make_menu();
// Ticks the menu items of the switches that are on.
void update_menu(HMENU menu, Window& window);
// The command that a key pressed without Ctrl or Alt stands for.
std::optional<int> command_for_key(UINT virtual_key);
// The command that a key pressed with Ctrl stands for.
std::optional<int> command_for_control_key(UINT virtual_key);
// Runs a menu command; false for an id that names none.
bool run_command(int id, Window& window);

}  // namespace view
