// The "file" group: the module file as the system loader and the simulator see it, read from
// its bytes. Nothing of the module runs.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "framework/records.h"
#include "host/core/pe_headers.h"
#include "host/win32/check/check.h"
#include "host/core/text.h"
#include "host/win32/module.h"

namespace host::check {

namespace {

// The DLLs of every Windows installation's system folder that a gauge may sensibly import;
// anything else must be installed beside the simulator. The universal C runtime (ucrtbase.dll
// and the api-ms-win-* sets that lead to it) is part of Windows since version 10.
constexpr const char* kSystemDlls[] = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "d3d9.dll",     "ddraw.dll",    "dinput8.dll",
    "dsound.dll",   "gdi32.dll",    "gdiplus.dll",  "imm32.dll",    "kernel32.dll", "msimg32.dll",
    "msvcrt.dll",   "ntdll.dll",    "ole32.dll",    "oleaut32.dll", "opengl32.dll", "shell32.dll",
    "shlwapi.dll",  "ucrtbase.dll", "user32.dll",   "uxtheme.dll",  "version.dll",  "winmm.dll",
    "winspool.drv", "ws2_32.dll",
};

// The beginnings of the names of compilers' runtime DLLs, which a plain Windows machine lacks.
// (msvcrt.dll itself, without digits, is the system's.)
constexpr const char* kRuntimePrefixes[] = {
    "libgcc_s", "libstdc++", "libwinpthread", "libc++", "libunwind", "libgomp",
    "msvcp",    "vcruntime", "concrt",        "vcomp",  "ucrtbased",
};

using core::lower;

bool is_system_dll(const std::string& name) {
  const std::string n = lower(name);
  return n.starts_with("api-ms-win-") || std::any_of(std::begin(kSystemDlls), std::end(kSystemDlls),
                                                     [&](const char* s) { return n == s; });
}

bool is_runtime_dll(const std::string& name) {
  const std::string n = lower(name);
  if (n.starts_with("msvcr") && n.size() > 5 && std::isdigit(static_cast<unsigned char>(n[5])))
    return true;
  return std::any_of(std::begin(kRuntimePrefixes), std::end(kRuntimePrefixes),
                     [&](const char* p) { return n.starts_with(p); });
}

// A name as a C or __stdcall compiler decorates it, undone: "_Linkage", "_Linkage@0".
std::string undecorated(const std::string& name) {
  const size_t start = std::min(name.find_first_not_of('_'), name.size());
  return lower(name.substr(start, name.find('@', start) - start));
}

std::string joined(const std::vector<std::string>& names, size_t most) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < most; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > most) out += ", ...";
  return out;
}

// One of the two exports the simulator looks up by name; its address when it is there as data.
std::optional<uint32_t> export_named(Group& g, const core::ModuleFile& m, const char* name) {
  std::vector<std::string> all, close;
  for (const auto& e : m.exports) {
    if (e.name == name) {
      if (!m.is_code(e.rva)) return e.rva;
      g.fail(std::string("export ") + name,
             "it lies in the module's code, but the simulator reads it as a data record");
      return std::nullopt;
    }
    all.push_back(e.name);
    if (undecorated(e.name) == lower(name)) close.push_back(e.name);
  }
  std::string what = std::string("not exported by that name, which the simulator looks up: ");
  if (!close.empty())
    what += "it exports " + joined(close, 4) +
            " instead (export it undecorated, e.g. with extern \"C\" and a .def file)";
  else if (all.empty())
    what += "the module exports nothing";
  else
    what += "its exports are " + joined(all, 8);
  g.fail(std::string("export ") + name, what);
  return std::nullopt;
}

// Module id and version as the simulator checks them before it takes the module for a gauge.
void check_linkage(Group& g, const core::ModuleFile& m, uint32_t rva) {
  const auto bytes = m.read(rva, sizeof(gauge::ModuleLinkage));
  if (!bytes) {
    g.fail("Linkage", "its record runs past the end of the module's image");
    return;
  }
  auto word = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes->data() + at, 4);
    return v;
  };
  char what[96];
  if (const uint32_t id = word(offsetof(gauge::ModuleLinkage, module_id)); id != gauge::kModuleId) {
    std::snprintf(what, sizeof what, "0x%x, expected 0x%x: the simulator does not load it",
                  unsigned(id), unsigned(gauge::kModuleId));
    g.fail("Linkage: module id", what);
  }
  if (const uint32_t v = word(offsetof(gauge::ModuleLinkage, version));
      v != gauge::kModuleVersion) {
    std::snprintf(what, sizeof what, "0x%x, expected 0x%x: the simulator does not load it",
                  unsigned(v), unsigned(gauge::kModuleVersion));
    g.fail("Linkage: module version", what);
  }
}

void check_imports(Group& g, const core::ModuleFile& m) {
  for (const auto& dll : m.imports) {
    const std::string where = "import " + dll.name;
    if (is_runtime_dll(dll.name)) {
      g.fail(where, "imports " + dll.name +
                        ", a toolchain runtime DLL: the module will not load on a plain Windows "
                        "machine (link the runtime statically)");
    } else if (!is_system_dll(dll.name)) {
      g.warn(where, "imports " + dll.name +
                        ", which is not a Windows system DLL: the module loads only where it is "
                        "installed beside the simulator");
    } else if (const std::string f = missing_import(dll); !f.empty()) {
      g.fail(where, "imports " + f + " from " + dll.name +
                        ", which has no such function: Windows refuses to load the module");
    }
  }
}

void file_checks(Group& g, const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = read_module_bytes(path);
  } catch (const std::exception& e) {
    g.fail("file", without_path(path, e.what()));
    return;
  }
  core::ModuleFile m;
  if (std::string why = core::read_module_file(bytes, m); !why.empty()) {
    g.fail("file", why);
    return;
  }
  const auto linkage = export_named(g, m, "Linkage");
  export_named(g, m, "ImportTable");
  if (linkage) check_linkage(g, m, *linkage);
  check_imports(g, m);
  // The simulator loads a module without a version resource; only its file properties miss it.
  if (!m.version.present)
    g.warn("version resource",
           "none: the simulator loads the module all the same, but its file properties show no "
           "version (add a VERSIONINFO resource)");
  else if (!m.version.fault.empty())
    g.warn("version resource", "damaged: " + m.version.fault);

  if (g.verdict == Verdict::Pass) {
    std::vector<std::string> imports;
    for (const auto& dll : m.imports) imports.push_back(dll.name);
    g.reason = "32-bit Windows DLL; exports Linkage and ImportTable; imports " +
               (imports.empty() ? std::string("nothing") : joined(imports, imports.size())) +
               "; version " + m.version.file_version;
  }
}

}  // namespace

Group check_file(const std::string& path) {
  Group g{"file"};
  file_checks(g, path);
  return g;
}

}  // namespace host::check
