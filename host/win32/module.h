// A loaded gauge module: the DLL, its exports and the gauges its Linkage names.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/records.h"
#include "host/core/dib.h"
#include "host/core/pe_headers.h"
#include "host/win32/validate.h"

namespace host {

// A module that cannot be used: missing, not a module, or with faulty records.
struct ModuleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Module {
  std::string path;
  std::string name;  // the file name without folder and extension
  HMODULE handle = nullptr;
  ImageMap image;
  gauge::ModuleLinkage* linkage = nullptr;
  gauge::ModuleImports* imports = nullptr;
  std::vector<gauge::GaugeHeader*> gauges;

  gauge::GaugeHeader* gauge(const std::string& gauge_name) const;  // null when absent
  std::string where(const void* address) const;  // "ZB_Quen_Throt+0x1234", for reports
};

// Bitmap `id` of the loaded module, decoded, or the error of why not: "its resource cannot be
// read" (it does not lie in the module's image), or what the decoder found. Nothing when the
// module has no such bitmap.
std::optional<core::DibResult> module_bitmap(const Module& module, uint32_t id);

// The ids of the module's bitmaps (its RT_BITMAP resources named by number), in order.
std::vector<uint32_t> module_bitmap_ids(const Module& module);

// The whole module file, read before the system loader sees it. Throws core::InputError for a
// missing file, a folder or a failed read, ModuleError for a file too large to be a module.
std::vector<uint8_t> read_module_bytes(const std::string& path);

// Loads the DLL, its file's headers and imports checked first, and finds its two exports (null
// when missing). Its records are not checked and nothing is written into it: what open_module
// and the check of the records build on. Throws core::InputError or ModuleError.
Module load_module(const std::string& path);

// Loads the DLL and checks it: exports, module id and version, every record. On success the
// services table is written into its ImportTable. Nothing of the module is called yet.
Module open_module(const std::string& path);
void close_module(Module& module);

// The first function (or "ordinal N") that the module imports from a system DLL which lacks it:
// Windows refuses such a module. Empty when all are there, or the DLL is not a system one.
std::string missing_import(const core::ImportedModule& dll);

}  // namespace host
