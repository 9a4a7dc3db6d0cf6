// The "GaugeSound" library the modules bind: the workbench's silent one, which lies beside the
// workbench's programs, and the library's three states as a module may meet them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

enum class SoundMode {
  Held,      // loaded, with a reference of the host's own, as by a simulator that has it loaded
  Findable,  // not loaded but found by the DLL search: a module that loads it must release it
  Absent,    // not found at all
};

const char* sound_mode_name(SoundMode mode);  // "held", "findable", "absent"

// GaugeSound.dll of one folder put in each of the three states for the modules of the process.
// While it lives it has the DLL search as hide_silent_sound_library leaves it, without the
// program's folder and without this one: the library is found only while it is held or
// findable. When it ends, the search is left as hide_silent_sound_library leaves it. One lives
// in a process at a time.
class SoundLibrary {
 public:
  // The folder's library; an empty folder is the program's own (the silent library). Absent.
  explicit SoundLibrary(const std::string& folder = "");
  ~SoundLibrary();  // absent again, and every reference the modules kept released
  SoundLibrary(const SoundLibrary&) = delete;
  SoundLibrary& operator=(const SoundLibrary&) = delete;

  // Empty when the states can be made, else why not: the file is not there, or a library of
  // that name was loaded in the process before, which no state here can unload.
  const std::string& problem() const { return problem_; }

  // Puts the library in `mode`, with the host's one reference when held (taken anew when a
  // module released it). False when it cannot be held.
  bool set(SoundMode mode);
  SoundMode mode() const { return mode_; }

  static bool loaded();  // a "GaugeSound" is loaded in the process

  // Releases every reference to the library beyond the host's own (held: kept, or taken anew)
  // and returns how many that was: the references the modules kept.
  int release_strays();

 private:
  std::wstring folder_, path_;
  std::vector<DLL_DIRECTORY_COOKIE> search_;  // the other folders of the search
  DLL_DIRECTORY_COOKIE cookie_ = nullptr;     // the folder in the search while held or findable
  HMODULE held_ = nullptr;
  SoundMode mode_ = SoundMode::Absent;
  std::string problem_;
};

}  // namespace host
