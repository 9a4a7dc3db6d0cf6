/*
 * Takes a gauge DLL from a path to a checked, loaded Module in stages that throw when it proves
 * unfit. load_module goes as far as looking up the two exports; open_module builds on it,
 * validates the records, collects the gauges and only then writes to the module. A Module has no
 * destructor that frees its handle, so whoever receives one must pass it to close_module. The
 * bitmap functions and the gauge pointers need the DLL still loaded.
 */
#include "host/win32/module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "host/core/paths.h"
#include "host/core/pe_headers.h"
#include "host/core/text.h"
#include "host/win32/files.h"
#include "host/win32/module_call.h"
#include "host/win32/services.h"

namespace host {

// The first failed lookup sticks: once `missing` is set, the loops run on without asking again.
// Names are tried before ordinals.
std::string missing_import(const core::ImportedModule& dll) {
  // Only from the system folder: a damaged name could name the module itself.
  HMODULE h = LoadLibraryExA(dll.name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!h) return {};  // the loader says so itself
  std::string missing;
  for (const auto& f : dll.functions)
    if (missing.empty() && !GetProcAddress(h, f.c_str())) missing = f;
  // The ordinal travels in the pointer argument itself, so a lacking ordinal 17 is reported as
  // "ordinal 17".
  for (uint16_t ordinal : dll.ordinals)
    if (missing.empty() && !GetProcAddress(h, MAKEINTRESOURCEA(ordinal)))
      missing = std::string("ordinal ").append(std::to_string(ordinal));
  FreeLibrary(h);
  return missing;
}

std::optional<core::DibResult> module_bitmap(const Module& m, uint32_t id) {
  HRSRC resource =
      FindResourceA(m.handle, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  if (!resource) return std::nullopt;
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(m.handle, resource)));
  const DWORD size = SizeofResource(m.handle, resource);
  // The resource directory supplies both place and size, so the whole range must lie in the image
  // before the decoder reads it. A failed LoadResource arrives here as null data.
  if (!data || !m.image.contains(data, size))
    return core::DibResult{{}, "its resource cannot be read"};
  return core::decode_dib({data, size});
}

namespace {

// `ids` carries the address of the caller's vector. A numbered resource has its id in the pointer
// value itself (0x65 gives 101); one named by a string is skipped. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK add_bitmap_id(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
  if (IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<uint32_t>*>(ids)->push_back(
        uint32_t(reinterpret_cast<uintptr_t>(name)));
  return TRUE;
}

}  // namespace

std::vector<uint32_t> module_bitmap_ids(const Module& m) {
  std::vector<uint32_t> ids;
  // With no bitmaps the enumeration fails, which simply leaves the list empty.
  EnumResourceNamesA(m.handle, MAKEINTRESOURCEA(2) /* RT_BITMAP */, add_bitmap_id,
                     reinterpret_cast<LONG_PTR>(&ids));
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<uint8_t> read_module_bytes(const std::string& path) {
  const DWORD attributes = host::file_attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Read at once, before another call can replace it. Errors other than these three fall through
    // to the open below.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME)
      throw core::InputError(path + ": no such file");
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw core::InputError(path + ": a folder, not a module file");
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw core::InputError(path + ": cannot read the file");
  const std::streamoff size = in.tellg();
  // Tested before the cast to size_t, which would turn -1 into a huge size and the wrong error.
  if (size < 0) throw core::InputError(path + ": cannot read the file");
  if (size_t(size) > core::kMaxModuleFileSize)
    throw ModuleError(path + ": not a module (larger than " +
                      std::to_string(core::kMaxModuleFileSize >> 20) + " MiB)");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  // A read that ends early fails the stream too, so partial contents are not returned.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw core::InputError(path + ": cannot read the file");
  return bytes;
}

namespace {

// Windows refuses a module that imports a function its DLL lacks; Wine binds a stub that aborts
// the process when called. Looking each one up first gives Windows' answer on both.
void check_imports(const std::string& path, const std::vector<core::ImportedModule>& imports) {
  // A DLL that does not load from the system folder also gives an empty answer, so it is left to
  // the system loader to judge.
  for (const auto& dll : imports)
    if (const std::string missing = missing_import(dll); !missing.empty())
      throw ModuleError(path + ": not a loadable module: it imports " + missing + " from " +
                        dll.name + ", which has no such function");
}

// The system loader trusts a module's headers and faults or spins inside LoadLibrary on a
// directory pointing outside the image, so the file's headers are checked first. A missing file
// or a folder is bad input rather than a faulty module.
void check_file(const std::string& path) {
  const std::vector<uint8_t> bytes = read_module_bytes(path);
  std::vector<core::ImportedModule> imports;
  if (std::string why = core::check_module_headers(bytes, &imports); !why.empty())
    throw ModuleError(path + ": " + why);
  // The header check fills this list, so it is used only once that check has passed.
  check_imports(path, imports);
}

}  // namespace

// Matches the exact name, and the first of any duplicates wins. Only open_module fills `gauges`,
// so a Module straight from load_module finds nothing.
gauge::GaugeHeader* Module::gauge(const std::string& gauge_name) const {
  for (auto* g : gauges)
    if (gauge_name == g->name) return g;
  return nullptr;
}

std::string Module::where(const void* address) const {
  char text[64];
  auto a = reinterpret_cast<uintptr_t>(address);
  auto base = reinterpret_cast<uintptr_t>(handle);
  // With the image at 0x10000000, address 0x10001234 gives "+0x1234".
  std::snprintf(text, sizeof text, "%s+0x%lx", name.c_str(), static_cast<unsigned long>(a - base));
  return text;
}

Module load_module(const std::string& path) {
  check_file(path);
  Module m;
  m.path = path;
  m.name = core::file_stem(path);
  // Holds for the whole process and stays set: a failed load then returns an error code instead of
  // waiting on a message box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const std::string full = full_path(path);
  if (full.empty()) throw ModuleError(path + ": cannot resolve the path");
  std::string fault;
  m.handle = load_library(full, fault);
  // A DllMain that was stopped or left changes behind is told in `fault`. A plain loader failure
  // leaves that empty, and its reason is in GetLastError.
  if (!m.handle && !fault.empty()) throw ModuleError(path + ": " + fault);
  if (!m.handle)
    throw ModuleError(path + ": not a loadable 32-bit Windows DLL (" +
                      system_error(GetLastError()) + ")");
  m.image = map_image(m.handle);
  m.linkage = reinterpret_cast<gauge::ModuleLinkage*>(GetProcAddress(m.handle, "Linkage"));
  m.imports = reinterpret_cast<gauge::ModuleImports*>(GetProcAddress(m.handle, "ImportTable"));
  return m;
}

Module open_module(const std::string& path) {
  Module m = load_module(path);
  // Unloads before throwing, since the caller never receives the Module and could not close it.
  auto fail = [&](const std::string& why) {
    close_module(m);
    throw ModuleError(path + ": " + why);
  };
  if (!m.linkage) fail("not a gauge module: it exports no Linkage");
  if (!m.imports) fail("not a gauge module: it exports no ImportTable");
  if (std::string error = validate_module(m.image, m.linkage, m.imports); !error.empty())
    fail(error);
  // The list ends at a null pointer and is walked only after validation. The stored pointers lead
  // into the module's image.
  for (auto** g = m.linkage->gauges; *g; ++g) m.gauges.push_back(*g);
  // Comes last, so a module refused above has not been written to.
  m.imports->panel.services = panel_services();
  return m;
}

// Clearing the handle makes a second call harmless. `linkage` and `imports` keep their old values
// and must not be followed afterwards.
void close_module(Module& m) {
  if (m.handle) free_library(m.handle, m.name);
  m.handle = nullptr;
  m.gauges.clear();
}

}  // namespace host
