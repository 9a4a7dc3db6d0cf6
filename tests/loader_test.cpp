// Module files that are damaged, missing or not files at all: the workbench refuses each with one
// line before the system loader sees it, since the loader itself faults or spins on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "host/core/variables.h"
#include "host/win32/module.h"
#include "tests/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies through memcpy because the header fields read here need not be aligned for a uint32_t.
// The value comes out right because Windows runs little-endian, as the file format is. The index
// is unchecked: `at + 4` must not pass the end of `b`.
uint32_t get32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// A shipped module's bytes and where its headers keep what the cases damage.
struct ModuleFile {
  Bytes bytes;
  size_t optional = 0;  // the optional header

  // Reads the whole file into memory, so each object can be damaged without touching the shipped
  // module. The header lookup needs at least 0x40 bytes.
  explicit ModuleFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // The word at 0x3c is the offset of the PE signature. Its 4 bytes and the 20-byte file header
    // come before the optional header, so a signature at 0x80 gives 0x98.
    optional = get32(bytes, 0x3c) + 24;
  }
  uint32_t image_size() const { return get32(bytes, optional + 56); }
  // In a 32-bit optional header the data directories start at 96, each an address followed by a
  // size: directory 1, the imports, is at 104. The tests also use 0 for exports, 2 for resources,
  // 9 for TLS and 10 for load config.
  uint32_t directory(int d) const { return get32(bytes, optional + 96 + 8 * d); }
  void set_directory(int d, uint32_t rva, uint32_t size) {
    put32(bytes, optional + 96 + 8 * d, rva);
    put32(bytes, optional + 96 + 8 * d + 4, size);
  }
  // The section header of the section holding an address of the image.
  size_t section_at(uint32_t rva) const {
    // The file header's last fields lie just before the optional header: its size is the 16-bit
    // value at -4, and the section table follows it.
    const size_t table = optional + (bytes[optional - 4] | bytes[optional - 3] << 8);
    // Takes only the low byte of the section count, enough for up to 255 sections. Each section
    // header is 40 bytes.
    for (size_t i = 0, n = bytes[optional - 18]; i < n; ++i) {
      const size_t s = table + 40 * i;
      const uint32_t start = get32(bytes, s + 12), raw = get32(bytes, s + 16);
      // Testing `rva >= start` first keeps the unsigned subtraction from wrapping. The limit is
      // the raw size, since an address in a section's zero-filled tail has no byte in the file to
      // damage.
      if (rva >= start && rva - start < raw) return s;
    }
    ADD_FAILURE() << "address 0x" << std::hex << rva << " is in no section's data";
    return table;
  }
  // The file offset of an address of the image.
  size_t offset(uint32_t rva) const {
    // With a section loaded at 0x1000 and its raw data at 0x400, address 0x1010 is at file offset
    // 0x410.
    const size_t s = section_at(rva);
    return get32(bytes, s + 20) + (rva - get32(bytes, s + 12));
  }
};

std::string work_dir() {
  std::string dir = test::build_dir() + "\\tests\\loader";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// The temporary stream is destroyed at the end of its statement, so the file is closed before the
// path is returned and can be opened at once. Truncation replaces what an earlier run wrote.
std::string write_module(const std::string& name, const Bytes& bytes) {
  std::string path = work_dir() + "\\" + name + ".gau";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Which exception a refusal must arrive as: core::InputError or host::ModuleError.
enum class Error { Input, Module };

struct Case {
  const char* name;
  std::function<std::string()> make;  // writes the file, returns the path to open
  Error error;
  std::string expect;  // a part of the message, after "PATH: "
};

// Defers the work until the case runs. Each call reads the shipped module afresh, so one case's
// damage never reaches another. `name` is kept as a pointer and must outlive the returned
// function; the callers pass literals.
std::function<std::string()> damaged(const char* name, std::function<void(ModuleFile&)> damage) {
  return [=] {
    ModuleFile m(test::gauge_path("ZB_Quen_Throt"));
    damage(m);
    return write_module(name, m.bytes);
  };
}

TEST(Loader, RefusesDamagedAndMissingModulesBeforeLoadingThem) {
  const ModuleFile shipped(test::gauge_path("ZB_Quen_Throt"));
  // Guards the truncation cases, which copy the first 0x500 and 0x100 bytes.
  ASSERT_GT(shipped.bytes.size(), 0x1000u);
  // The first address past the image. An export directory at `end - 0x10` of size 0x62 starts
  // inside and runs 0x52 bytes over. In the cases below, offset 12 of an import descriptor is its
  // module name, 32 of the export directory its name table, and 36 of a section header its
  // characteristics.
  const uint32_t end = shipped.image_size();
  // clang-format off
  const Case cases[] = {
      {"import directory out of the image",
       damaged("import", [&](ModuleFile& m) { m.set_directory(1, end + 0x1000, 0xb4); }),
       Error::Module, "not a loadable module: its import directory ("},
      {"export directory out of the image",
       damaged("export", [&](ModuleFile& m) { m.set_directory(0, end - 0x10, 0x62); }),
       Error::Module, "not a loadable module: its export directory ("},
      {"TLS directory out of the image",
       damaged("tls", [&](ModuleFile& m) { m.set_directory(9, end, 24); }), Error::Module,
       "not a loadable module: its TLS directory ("},
      {"load config out of the image",
       damaged("loadconfig", [&](ModuleFile& m) { m.set_directory(10, 0xfffff000, 0x40); }),
       Error::Module,
       "not a loadable module: its load config directory (0xfffff000+0x40) lies outside the image"},
      {"imported module name out of the image",
       damaged("import_name",
               [&](ModuleFile& m) { put32(m.bytes, m.offset(m.directory(1)) + 12, end + 4); }),
       Error::Module, "not a loadable module: import descriptor 1: its module name ("},
      {"export name table out of the image",
       damaged("export_names",
               [&](ModuleFile& m) { put32(m.bytes, m.offset(m.directory(0)) + 32, 0x7ffffff0); }),
       Error::Module, "not a loadable module: its export name table (0x7ffffff0, "},
      {"import tables without read access",
       damaged(
           "unreadable",
           [&](ModuleFile& m) { put32(m.bytes, m.section_at(m.directory(1)) + 36, 0x00010000); }),
       Error::Module, "): not readable (characteristics 0x00010000)"},
      {"an imported function the system lacks",
       damaged("import_function",
               [&](ModuleFile& m) {
                 const char from[] = "FreeLibrary";
                 auto tables = m.bytes.begin() + std::ptrdiff_t(m.offset(m.directory(1)));
                 // The search starts at the import directory and leaves out the terminating zero.
                 auto at = std::search(tables, m.bytes.end(), from, from + std::strlen(from));
                 // A failed assertion returns only from this lambda; the file is then still
                 // written, undamaged, and the case goes on.
                 ASSERT_NE(at, m.bytes.end());
                 // Index 10 is the final "y", so the name becomes FreeLibrarX with its length, and
                 // every offset after it, unchanged.
                 at[10] = 'X';
               }),
       Error::Module,
       "not a loadable module: it imports FreeLibrarX from KERNEL32.dll, which has no such "
       "function"},
      {"truncated in the first section",
       [&] {
         // The headers stay whole and still describe raw data that the shortened file no longer
         // holds.
         return write_module("truncated",
                             Bytes(shipped.bytes.begin(), shipped.bytes.begin() + 0x500));
       },
       Error::Module, "not a loadable module: section 1 (.text): its raw data ("},
      {"truncated in the headers",
       [&] {
         return write_module("truncated_headers",
                             Bytes(shipped.bytes.begin(), shipped.bytes.begin() + 0x100));
       },
       Error::Module, "not a loadable module: "},
      {"zero-length file", [] { return write_module("empty", {}); }, Error::Module,
       "not a module (an empty file)"},
      {"text file",
       [] {
         // Six bytes, fewer than the 64 of a DOS header.
         return write_module("text", {'h', 'e', 'l', 'l', 'o', '\n'});
       },
       Error::Module, "not a module (not a Windows DLL)"},
      {"a program", [] { return test::build_dir() + "\\gaugebench.exe"; }, Error::Module,
       "not a loadable module: a program, not a DLL"},
      {"a folder", [] { return work_dir(); }, Error::Input, "a folder, not a module file"},
      {"no such file", [] { return work_dir() + "\\nosuch.gau"; }, Error::Input, "no such file"},
      {"no such folder", [] { return work_dir() + "\\nosuch\\x.gau"; }, Error::Input,
       "no such file"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made outside the try block, so that only what open_module throws counts as a refusal.
    const std::string path = c.make();
    std::string message;
    Error error = Error::Module;
    try {
      host::Module m = host::open_module(path);
      host::close_module(m);
      ADD_FAILURE() << "opened";
      // An opened module has no message to check, so the remaining cases still run. Past this
      // point `error` has been set by one of the handlers.
      continue;
    } catch (const core::InputError& e) {
      message = e.what(), error = Error::Input;
    } catch (const host::ModuleError& e) { message = e.what(), error = Error::Module; }
    EXPECT_EQ(error, c.error) << message;
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.expect), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

// Damage that the header check lets through reaches the system loader or the resource lookup:
// each ends, in time, with one line.
TEST(Loader, DamageBeyondTheHeaderCheckEndsInOneLine) {
  // These cases run gaugebench as a separate process, so a hang or crash in the loader cannot take
  // the test down. In the last one, 16 skips the resource directory's header and 4 reaches the
  // second word of its first entry.
  struct Child {
    const char* name;
    std::function<void(ModuleFile&)> damage;
    const char* command;
    const char* expect;
  } cases[] = {
      {"import_module",
       [](ModuleFile& m) {
         // The first imported module's name, in the import tables after their directory.
         const char from[] = "KERNEL32.dll";
         auto tables = m.bytes.begin() + std::ptrdiff_t(m.offset(m.directory(1)));
         auto at = std::search(tables, m.bytes.end(), from, from + std::strlen(from));
         ASSERT_NE(at, m.bytes.end());
         // Overwrites exactly the 8 letters of KERNEL32, leaving ".dll" and the terminator: the
         // import becomes NOSUCH32.dll, and loading ends in error 126, module not found.
         std::memcpy(&*at, "NOSUCH32", 8);
       },
       "info", "not a loadable 32-bit Windows DLL (error 126: "},
      {"resource_directory_in_code", [](ModuleFile& m) { m.set_directory(2, 0x1000, 0x300); },
       "render", "element 1 (StaticImage): bitmap 0x100: no such bitmap in the module"},
      {"resource_entry_out_of_the_image",
       [](ModuleFile& m) { put32(m.bytes, m.offset(m.directory(2)) + 16 + 4, 0x7ffffff0); },
       "render", "element 1 (StaticImage): bitmap 0x100: no such bitmap in the module"},
  };
  for (const Child& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleFile m(test::gauge_path("ZB_Quen_Throt"));
    c.damage(m);
    const std::string path = write_module(c.name, m.bytes);
    std::string arguments = std::string(c.command) + " \"" + path + "\"";
    // Only `render` is given an output file; `info` takes just the module path.
    if (std::string(c.command) == "render")
      arguments += " -o \"" + work_dir() + "\\" + c.name + ".png\"";
    test::Outcome r = test::gaugebench(arguments, 30000);
    // Checked before the status and output, which mean little for a run that was cut off at the
    // limit.
    ASSERT_TRUE(r.ended) << "gaugebench did not end: " << r.output;
    EXPECT_EQ(r.status, 1u) << r.output;
    EXPECT_NE(r.output.find(path + ": " + c.expect), std::string::npos) << r.output;
    // Exactly one newline: the message is a complete line and nothing follows it.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

}  // namespace
