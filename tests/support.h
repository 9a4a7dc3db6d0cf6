// What the workbench tests share: where the built modules are, control over the stand-in sound
// library, and a snapshot of a module's writable memory.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/win32/workbench.h"

namespace test {

std::string build_dir();                        // the Windows build tree, from the test's location
std::string gauge_path(const std::string& name);      // a shipped module
std::string test_gauge_path(const std::string& name); // a module built for the tests
std::vector<std::string> shipped_modules();           // the names of every shipped module, sorted

// The stand-in "GaugeSound" is found through the DLL search path only while it is made present.
void make_sound_present(bool present);
bool sound_loaded();
// Releases every outstanding reference to the library and returns how many there were.
int release_all_sound_references();
long sound_count(const char* counter);  // GAUGESOUND_TERMINATE_CALLS and the like
void reset_sound_counts();

// A bitmap resource of a loaded module: its size and depth from its header, and its bytes.
struct BitmapInfo {
  int width, height, bits;  // height as rows, whichever way they run
  std::string bytes;        // the whole resource
};
std::optional<BitmapInfo> bitmap_info(const host::Module& module, uint32_t id);
int bitmap_count(const host::Module& module);

// What every gauge header of the panel holds: version 800, 100 x 0 mm, its name; and the size
// of its element chain.
void expect_header(const host::GaugeInstance& gauge, const char* name, size_t elements);

// The libraries an image mapped by LoadLibraryEx imports, in lower case: "kernel32.dll".
std::vector<std::string> imported_libraries(HMODULE image);

// A program run to its end with its standard output and error collected, as a user runs it.
struct Outcome {
  DWORD status;
  std::string output;  // standard output and error together
  bool ended;          // false: still running after the time allowed, and killed
};
// The pipe is drained while the program runs and not read to its end: a process it starts (Wine
// starts its desktop shell for one that loads the window libraries) may inherit the pipe and
// hold it open for ever. A program still running after `timeout_ms` is killed.
Outcome run_program(const std::string& program, const std::string& arguments,
                    DWORD timeout_ms = 60000);
// The build tree's gaugebench.exe.
Outcome gaugebench(const std::string& arguments, DWORD timeout_ms = 60000);

// The bytes of every writable section of a loaded module.
std::vector<uint8_t> writable_memory(const host::Module& module);

}  // namespace test
