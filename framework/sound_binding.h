// The module's binding of the outside sound library "GaugeSound".
//
// The library is loaded by name at run time and its entry points looked up by name, so a module
// runs with or without it. The binding holds at most one reference of its own, remembers whether
// it holds one, releases only a reference it took, and is empty again after a kill: any number of
// instances, kills and re-initialisations leave the library's reference count as they found it.
#pragma once

#include "framework/records.h"

namespace gauge {

using SoundEntry = void(GAUGE_CALL*)();

struct SoundBinding {
  void* library = nullptr;  // HMODULE of "GaugeSound", or null
  bool owns_reference = false;
  SoundEntry play = nullptr;
  SoundEntry stop = nullptr;
  SoundEntry terminate = nullptr;

  void initialize();  // PreInitialize: load unless a reference is held, resolve
  void update();      // PreUpdate: find, else load, resolve
  void kill();        // PreKill: find, else load, resolve, terminate, release, empty

  // The reduced form: load at every initialisation (keeping one reference), resolve only play
  // and stop; release at kill.
  void initialize_reduced();
  void kill_reduced();
};

// One per module, shared by every instance of the module's gauge.
extern SoundBinding sound;

}  // namespace gauge
