#include "tests/support.h"

#include <cstdlib>

namespace test {

std::string build_dir() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  p = p.substr(0, p.find_last_of("\\/"));     // .../tests
  return p.substr(0, p.find_last_of("\\/"));  // the build tree
}

std::string gauge_path(const std::string& name) { return build_dir() + "\\gauges\\" + name + ".gau"; }

std::string test_gauge_path(const std::string& name) {
  return build_dir() + "\\test-gauges\\" + name + ".gau";
}

void make_sound_present(bool present) {
  SetDllDirectoryA(present ? (build_dir() + "\\sound").c_str() : nullptr);
}

bool sound_loaded() { return GetModuleHandleA("GaugeSound") != nullptr; }

int release_all_sound_references() {
  int n = 0;
  while (HMODULE h = GetModuleHandleA("GaugeSound")) {
    FreeLibrary(h);
    if (++n > 1000) break;
  }
  return n;
}

long sound_count(const char* counter) {
  char text[32] = "0";
  if (!GetEnvironmentVariableA(counter, text, sizeof text)) return 0;
  return std::strtol(text, nullptr, 10);
}

void reset_sound_counts() {
  for (const char* c : {"GAUGESOUND_PLAY_CALLS", "GAUGESOUND_STOP_CALLS",
                        "GAUGESOUND_TERMINATE_CALLS", "GAUGESOUND_ATTACHES", "GAUGESOUND_DETACHES"})
    SetEnvironmentVariableA(c, nullptr);
}

std::vector<uint8_t> writable_memory(const host::Module& module) {
  auto* base = reinterpret_cast<const uint8_t*>(module.handle);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt);
  std::vector<uint8_t> bytes;
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
    if (!(s->Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
    const uint8_t* p = base + s->VirtualAddress;
    bytes.insert(bytes.end(), p, p + s->Misc.VirtualSize);
  }
  return bytes;
}

}  // namespace test
