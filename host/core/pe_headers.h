// Checking a module file's PE headers before the system loader sees it.
//
// The loader trusts the headers: a directory or table pointing outside the image makes it fault
// or spin inside LoadLibrary, beyond the reach of the workbench's own checks. This check reads
// the file's bytes only, so that it runs natively too (tests, fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// A name the module exports, and the address (RVA) it stands for.
struct ExportedName {
  std::string name;
  uint32_t rva = 0;
};

// The module's version resource, as the file's properties show it. The loader never reads it,
// so a damaged one is told here rather than refusing the file.
struct VersionResource {
  bool present = false;      // the file has a version resource
  std::string file_version;  // its FileVersion text, else its fixed version "1.0.0.0"
  std::string fault;         // what is wrong with one it has, e.g. "its block runs past its end"
};

// What a loadable module file holds, read from its bytes as the loader maps them, without
// running anything of it. It reads the file's bytes, which must outlive it.
class ModuleFile {
 public:
  std::vector<ImportedModule> imports;
  std::vector<ExportedName> exports;  // by name, in the order of the export name table
  VersionResource version;

  // The `bytes` bytes mapped at `rva` (zero past a section's file data), or nothing when any
  // of them is not mapped.
  std::optional<std::vector<uint8_t>> read(uint64_t rva, size_t bytes) const;
  bool is_code(uint64_t rva) const;  // in a code section

  struct Mapping;
  std::shared_ptr<const Mapping> mapping;
};

// check_module_headers, and for a loadable file `out` receives what it holds.
std::string read_module_file(std::span<const uint8_t> file, ModuleFile& out);

}  // namespace core
