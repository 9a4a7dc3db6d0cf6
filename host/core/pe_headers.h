// Checking a module file's PE headers before the system loader sees it.
//
// The loader trusts the headers: a directory or table pointing outside the image makes it fault
// or spin inside LoadLibrary, beyond the reach of the workbench's own checks. This check reads
// the file's bytes only, so that it runs natively too (tests, fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

// Module files are tens of KB; anything above this is not taken for one.
inline constexpr size_t kMaxModuleFileSize = size_t(64) << 20;

// What a module imports from one DLL, as the loader will look it up.
struct ImportedModule {
  std::string name;                    // "KERNEL32.dll"
  std::vector<std::string> functions;  // imported by name
  std::vector<uint16_t> ordinals;      // imported by ordinal
};

// Checks that `file` is a 32-bit i386 Windows DLL whose headers, sections, data directories and
// the import, export, TLS and base relocation tables the loader follows all lie inside the file
// and the image. Returns an empty string for a loadable file, otherwise one line saying what is
// wrong, e.g. "not a loadable module: its import directory (0x9000+0x28) lies outside the image";
// the caller prefixes the file name. For a loadable file, `imports` (when given) receives what
// it imports.
std::string check_module_headers(std::span<const uint8_t> file,
                                 std::vector<ImportedModule>* imports = nullptr);

}  // namespace core
