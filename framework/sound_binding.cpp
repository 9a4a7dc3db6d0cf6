#include "framework/sound_binding.h"

#include <windows.h>

namespace gauge {

constinit SoundBinding sound{};

namespace {

constexpr char kLibrary[] = "GaugeSound";

SoundEntry entry(void* library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<SoundEntry>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// Takes a reference when the library has to be loaded; a library found loaded takes none.
void find_or_load(SoundBinding& b) {
  if (HMODULE found = GetModuleHandleA(kLibrary)) {
    b.library = found;
    return;
  }
  // Not loaded: whatever reference the binding believed it held is gone with the library.
  b.library = LoadLibraryA(kLibrary);
  b.owns_reference = b.library != nullptr;
}

void resolve(SoundBinding& b) {
  b.play = entry(b.library, "GaugePlaySound");
  b.stop = entry(b.library, "GaugeStopSound");
  b.terminate = entry(b.library, "TerminateSounds");
}

void release_and_empty(SoundBinding& b) {
  if (b.owns_reference) FreeLibrary(static_cast<HMODULE>(b.library));
  b = SoundBinding{};
}

}  // namespace

void SoundBinding::initialize() {
  // A handle found at an update without a reference may name a library that is gone since,
  // so only a reference of the binding's own counts as holding the library.
  if (!owns_reference) {
    library = LoadLibraryA(kLibrary);
    owns_reference = library != nullptr;
  }
  resolve(*this);
}

void SoundBinding::update() {
  find_or_load(*this);
  resolve(*this);
}

void SoundBinding::kill() {
  find_or_load(*this);
  resolve(*this);
  if (terminate) terminate();
  release_and_empty(*this);
}

void SoundBinding::initialize_reduced() {
  void* previous = owns_reference ? library : nullptr;
  library = LoadLibraryA(kLibrary);
  owns_reference = library != nullptr;
  // The new load took a reference of its own; keep only one.
  if (previous) FreeLibrary(static_cast<HMODULE>(previous));
  play = entry(library, "GaugePlaySound");
  stop = entry(library, "GaugeStopSound");
}

void SoundBinding::kill_reduced() { release_and_empty(*this); }

}  // namespace gauge
