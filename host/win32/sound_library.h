// The workbench's silent "GaugeSound" library, which lies beside the workbench's programs.
#pragma once

namespace host {

// Loads GaugeSound.dll from the folder of the running program, by its full path, and keeps it
// loaded; call it before loading any module. A sound library loaded in the process is what a
// typical installation has: the modules then find it at once, where without one they search the
// DLL path for it on every frame. False when the file is not there.
bool load_silent_sound_library();

// The bare installation instead: the DLL search leaves out the program's folder (the first place
// it looks, and where the silent library lies) and keeps the rest of its usual order (the current
// folder, the system folder, PATH), so that the modules look for a library that is not there.
void hide_silent_sound_library();

}  // namespace host
