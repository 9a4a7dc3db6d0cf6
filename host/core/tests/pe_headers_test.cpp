/*
 * Tests the reading of 32-bit Windows modules from raw bytes. It builds a tiny valid DLL by hand,
 * damages one field at a time and compares the complete refusal message, then repeats the idea
 * with random damage. The files are laid against an inaccessible page, so a read past their end
 * crashes the test instead of passing unnoticed. The header check and the full reader are run on
 * the same bytes and must agree. The later tests look at what an accepted file yields: exports,
 * imports, mapped bytes and its version resource, which is assembled here block by block.
 */
#include "host/core/pe_headers.h"
#include "host/core/tests/le_bytes.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>

namespace core {
namespace {

// Copies the NUL as well, since the tables refer to names by address alone and the NUL is what
// ends them. Nothing checks the room: the text must fit between its offset and the next table.
void put_text(std::vector<uint8_t>& b, size_t at, const char* text) {
  std::memcpy(&b[at], text, std::strlen(text) + 1);
}

// Where the small DLL below keeps its headers and tables.
constexpr size_t kNt = 0x80;  // e_lfanew
// 4 bytes of signature and 20 of file header lie in between, which puts the optional header at
// 0x98.
constexpr size_t kOptional = kNt + 24;
// The fixed part of a 32-bit optional header takes 96 bytes, so the directories begin at 0xf8.
constexpr size_t kDirectories = kOptional + 96;
// 224 is 96 plus 16 directories of 8 bytes. The table begins at 0x178, and its three 40-byte
// entries end at 0x1f0, just inside the 0x200 bytes of headers.
constexpr size_t kSections = kOptional + 224;
// The image is four pages of 0x1000: the headers and one page for each of the three sections.
constexpr uint32_t kBase = 0x10000000, kImageSize = 0x4000;
// .rdata at RVA 0x2000, file 0x400: export directory 0x2000, import directory 0x2100, TLS 0x21c0,
// load config 0x2240. .reloc at RVA 0x3000, file 0x800.
constexpr uint32_t kExport = 0x2000, kImport = 0x2100, kTls = 0x21c0, kLoadConfig = 0x2240;
// Turns an RVA into a file offset, for example 0x2140 into 0x540. It holds only for .rdata, RVA
// 0x2000 to 0x23ff; other sections need their offsets written out.
size_t at_rdata(uint32_t rva) { return 0x400 + (rva - 0x2000); }

// A small but complete 32-bit DLL: code, an export, an import by name, a TLS directory with an
// empty callback list, a load config and one relocation block.
std::vector<uint8_t> small_dll() {
  // 2560 bytes: 0x200 of headers, 0x200 of .text, 0x400 of .rdata and 0x200 of .reloc. The zero
  // fill matters, because the ends of the tables below are zero entries that are not written
  // explicitly.
  std::vector<uint8_t> b(0xa00);
  b[0] = 'M', b[1] = 'Z';
  put32(b, 0x3c, kNt);
  put32(b, kNt, 0x4550);  // "PE\0\0"
  put16(b, kNt + 4, 0x14c);
  // Must match the number of rows in the sections array below.
  put16(b, kNt + 6, 3);
  // Has to agree with the 16 directories declared further down: 96 + 16 * 8 = 224.
  put16(b, kNt + 20, 224);
  put16(b, kNt + 22, 0x2102);  // executable image, 32-bit, DLL
  put16(b, kOptional, 0x10b);
  // The first byte of .text, which lies at file offset 0x200, where the ret is written.
  put32(b, kOptional + 16, 0x1000);  // entry point
  put32(b, kOptional + 28, kBase);
  put32(b, kOptional + 32, 0x1000);
  put32(b, kOptional + 36, 0x200);
  put32(b, kOptional + 56, kImageSize);
  put32(b, kOptional + 60, 0x200);
  put32(b, kOptional + 92, 16);
  // An entry is the RVA followed by the size, 8 bytes together, so directory 5 lies at 0xf8 + 40 =
  // 0x120.
  auto directory = [&](int d, uint32_t rva, uint32_t size) {
    put32(b, kDirectories + 8 * d, rva), put32(b, kDirectories + 8 * d + 4, size);
  };
  // The range ends at 0x20ff. The exported address 0x1000 lies outside it, which makes the export
  // plain code; an address inside would mean a forwarder string.
  directory(0, kExport, 0x100);
  // Two descriptors of 20 bytes: the one for the module and the empty one that ends the list.
  directory(1, kImport, 0x28);
  directory(5, 0x3000, 0x0c);
  directory(9, kTls, 24);
  directory(10, kLoadConfig, 0x40);
  // The import address table: one 4-byte entry and its zero end.
  directory(12, 0x2160, 8);
  // clang-format off
  struct {
    const char* name;
    // size is what gets mapped and raw_size what the file holds. For .rdata these are 0x300 and
    // 0x400, so the last 0x100 bytes are in the file but not in the image; several cases use that
    // edge at 0x2300.
    uint32_t rva, size, raw, raw_size, flags;
  } sections[] = {
      {".text", 0x1000, 0x10, 0x200, 0x200, 0x60000020},
      {".rdata", 0x2000, 0x300, 0x400, 0x400, 0x40000040},
      {".reloc", 0x3000, 0x0c, 0x800, 0x200, 0x42000040},
  };
  // clang-format on
  for (size_t i = 0; i < std::size(sections); ++i) {
    const size_t s = kSections + 40 * i;
    // The field has 8 bytes and is already zero, so the shorter names come out padded without
    // copying a NUL.
    std::memcpy(&b[s], sections[i].name, std::strlen(sections[i].name));
    // The header's order is virtual size, RVA, raw size, raw offset, which is not the order of the
    // struct above.
    put32(b, s + 8, sections[i].size);
    put32(b, s + 12, sections[i].rva);
    put32(b, s + 16, sections[i].raw_size);
    put32(b, s + 20, sections[i].raw);
    put32(b, s + 36, sections[i].flags);
  }
  b[0x200] = 0xc3;  // ret
  // Export directory: one function, named.
  const size_t e = at_rdata(kExport);
  put32(b, e + 12, 0x2080);
  put32(b, e + 16, 1);
  put32(b, e + 20, 1);
  put32(b, e + 24, 1);
  put32(b, e + 28, 0x2040);
  put32(b, e + 32, 0x2048);
  // The ordinal table's single word stays zero from the fill, so the first name refers to the
  // first function.
  put32(b, e + 36, 0x2050);
  // The three tables work together: the name at 0x2090 has index 0, and function 0 is at RVA
  // 0x1000.
  put32(b, at_rdata(0x2040), 0x1000);
  put32(b, at_rdata(0x2048), 0x2090);
  put_text(b, at_rdata(0x2080), "small.dll");
  put_text(b, at_rdata(0x2090), "Linkage");
  // Import directory: one module, one function by name, then the empty descriptor.
  const size_t i = at_rdata(kImport);
  // The lookup table. The descriptor's other table, at offset 16, is the address table the loader
  // overwrites, so the two are kept apart at 0x2140 and 0x2160.
  put32(b, i, 0x2140);
  put32(b, i + 12, 0x2180);
  put32(b, i + 16, 0x2160);
  // Until the module is loaded both tables hold the same entry, and the zero word after each one
  // ends it.
  put32(b, at_rdata(0x2140), 0x21a0);
  put32(b, at_rdata(0x2160), 0x21a0);
  put_text(b, at_rdata(0x2180), "KERNEL32.dll");
  // Two bytes past the entry's address 0x21a0, because a 2-byte hint comes before the name.
  put_text(b, at_rdata(0x21a2), "GetProcAddress");
  // TLS: 16 bytes of data, the index cell, an empty callback list.
  put32(b, at_rdata(kTls), kBase + 0x2200);
  put32(b, at_rdata(kTls) + 4, kBase + 0x2210);
  put32(b, at_rdata(kTls) + 8, kBase + 0x2210);
  // The word at 0x2220 is zero from the fill, which makes the list empty but present.
  put32(b, at_rdata(kTls) + 12, kBase + 0x2220);
  // The structure starts with its own size, the same 0x40 that its directory entry gives.
  put32(b, at_rdata(kLoadConfig), 0x40);
  // One relocation block: the export's code word, and padding.
  put32(b, 0x800, 0x1000);
  // 8 bytes of block header and two 2-byte entries, which fills the directory's 0x0c exactly.
  put32(b, 0x804, 0x0c);
  // The top four bits are the type, 3 for a 32-bit fixup, and the rest is the offset 0 in page
  // 0x1000. The second entry stays zero, which is padding.
  put16(b, 0x808, 0x3000);
  return b;
}

// The file's bytes at the very end of a readable mapping, so that reading one byte past them
// faults at once, without a sanitizer.
class Fenced {
 public:
  // The capacity is the size of the largest file that will be checked; check() relies on this and
  // does not test it.
  explicit Fenced(size_t capacity) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages and adds one for the fence. With 4096-byte pages, 0xa00 bytes
    // become 0x2000: one page for data and one that cannot be read.
    length_ = (capacity + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(
        mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // mmap reports failure with MAP_FAILED and not with null. Throwing from the constructor also
    // means that the destructor will not run on a mapping that does not exist.
    if (base_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    mprotect(base_ + length_ - page, page, PROT_NONE);
    // The first byte that faults, and so the place where the files must end.
    end_ = base_ + length_ - page;
  }
  // Releases the data pages and the fence together, since they are one mapping.
  ~Fenced() { munmap(base_, length_); }
  // A copy would unmap the same pages a second time.
  Fenced(const Fenced&) = delete;
  Fenced& operator=(const Fenced&) = delete;

  // The header check's answer; reading what the file holds answers the same.
  std::string check(const std::vector<uint8_t>& file) const {
    // Aligned to the end and not to the start: a 2-byte file begins at end_ - 2, so its third byte
    // is already behind the fence.
    uint8_t* at = end_ - file.size();
    // The data pointer of an empty vector may be null, which memcpy does not allow even for zero
    // bytes.
    if (!file.empty()) std::memcpy(at, file.data(), file.size());
    // For an empty file the span starts on the fence itself, so reading even one byte of it
    // faults.
    const std::span<const uint8_t> bytes(at, file.size());
    const std::string answer = check_module_headers(bytes);
    ModuleFile contents;
    // Both entry points run on the same fenced bytes, so the reader's own accesses are covered as
    // well. A mismatch is recorded without stopping, and the header check's answer is still
    // returned.
    EXPECT_EQ(read_module_file(bytes, contents), answer);
    return answer;
  }

 private:
  uint8_t* base_;
  uint8_t* end_;
  size_t length_;
};

// One line that says the file is no module, or nothing.
void expect_one_answer(const std::string& answer) {
  // An empty answer means that the file was accepted, which random damage may well allow.
  if (answer.empty()) return;
  EXPECT_EQ(answer.find('\n'), std::string::npos) << answer;
  // The first form is for data that is not a Windows DLL at all, the second for one that has a
  // fault.
  EXPECT_TRUE(answer.starts_with("not a module (") || answer.starts_with("not a loadable module: "))
      << answer;
}

// One row of the table below: a single change to the small DLL and the answer it must bring.
struct Case {
  const char* fault;
  // A plain function pointer, so the lambdas in the table cannot capture. Whatever they need must
  // come from the constants above.
  void (*damage)(std::vector<uint8_t>&);
  const char* expect;  // the whole message; "" for a file that is accepted
};

// Redirects an entry of a finished DLL, with the same layout that small_dll() uses while building
// it. Only the entry changes; the table it pointed to stays where it was.
void directory(std::vector<uint8_t>& b, int d, uint32_t rva, uint32_t size) {
  put32(b, kDirectories + 8 * d, rva), put32(b, kDirectories + 8 * d + 4, size);
}

// clang-format off
const Case kCases[] = {
    {"the DLL as built", [](std::vector<uint8_t>&) {}, ""},
    {"directories at the very end of the image",
     [](std::vector<uint8_t>& b) { directory(b, 7, kImageSize - 4, 4); }, ""},
    // Each data directory pointed outside the image.
    {"export directory outside", [](std::vector<uint8_t>& b) { directory(b, 0, 0x3ff0, 0x28); },
     "not a loadable module: its export directory (0x3ff0+0x28) lies outside the image (0x4000 "
     "bytes)"},
    {"import directory outside", [](std::vector<uint8_t>& b) { directory(b, 1, 0x5000, 0x28); },
     "not a loadable module: its import directory (0x5000+0x28) lies outside the image (0x4000 "
     "bytes)"},
    {"resource directory outside", [](std::vector<uint8_t>& b) { directory(b, 2, 0x2000, 0x2001); },
     "not a loadable module: its resource directory (0x2000+0x2001) lies outside the image (0x4000 "
     "bytes)"},
    {"exception directory outside",
     [](std::vector<uint8_t>& b) { directory(b, 3, 0xfffffff0, 0x20); },
     "not a loadable module: its exception directory (0xfffffff0+0x20) lies outside the image "
     "(0x4000 bytes)"},
    {"security directory outside the file",
     [](std::vector<uint8_t>& b) { directory(b, 4, 0x9f0, 0x20); },
     "not a loadable module: its security directory (file offset 0x9f0+0x20) lies outside the file "
     "(2560 bytes)"},
    {"security directory is a file offset, not an RVA",
     [](std::vector<uint8_t>& b) { directory(b, 4, 0x900, 0x100); }, ""},
    {"base relocation directory outside",
     [](std::vector<uint8_t>& b) { directory(b, 5, 0x4000, 1); },
     "not a loadable module: its base relocation directory (0x4000+0x1) lies outside the image "
     "(0x4000 bytes)"},
    {"debug directory outside", [](std::vector<uint8_t>& b) { directory(b, 6, 0x10, 0xfffffff8); },
     "not a loadable module: its debug directory (0x10+0xfffffff8) lies outside the image (0x4000 "
     "bytes)"},
    {"architecture directory outside", [](std::vector<uint8_t>& b) { directory(b, 7, 0x4004, 0); },
     "not a loadable module: its architecture directory (0x4004+0x0) lies outside the image "
     "(0x4000 bytes)"},
    {"global pointer directory outside",
     [](std::vector<uint8_t>& b) { directory(b, 8, 0x80000000, 0); },
     "not a loadable module: its global pointer directory (0x80000000+0x0) lies outside the image "
     "(0x4000 bytes)"},
    {"TLS directory outside", [](std::vector<uint8_t>& b) { directory(b, 9, 0x6000, 24); },
     "not a loadable module: its TLS directory (0x6000+0x18) lies outside the image (0x4000 "
     "bytes)"},
    {"load config directory outside",
     [](std::vector<uint8_t>& b) { directory(b, 10, 0x3fc0, 0x48); },
     "not a loadable module: its load config directory (0x3fc0+0x48) lies outside the image "
     "(0x4000 bytes)"},
    {"bound import directory outside",
     [](std::vector<uint8_t>& b) { directory(b, 11, 0x4100, 0x10); },
     "not a loadable module: its bound import directory (0x4100+0x10) lies outside the image "
     "(0x4000 bytes)"},
    {"IAT directory outside", [](std::vector<uint8_t>& b) { directory(b, 12, 0x12345678, 8); },
     "not a loadable module: its IAT directory (0x12345678+0x8) lies outside the image (0x4000 "
     "bytes)"},
    {"delay import directory outside",
     [](std::vector<uint8_t>& b) { directory(b, 13, 0x4000, 0x20); },
     "not a loadable module: its delay import directory (0x4000+0x20) lies outside the image "
     "(0x4000 bytes)"},
    {"CLR runtime directory outside",
     [](std::vector<uint8_t>& b) { directory(b, 14, 0xffffffff, 0xffffffff); },
     "not a loadable module: its CLR runtime directory (0xffffffff+0xffffffff) lies outside the "
     "image (0x4000 bytes)"},
    {"reserved directory outside", [](std::vector<uint8_t>& b) { directory(b, 15, 0x8000, 0); },
     "not a loadable module: its reserved directory (0x8000+0x0) lies outside the image (0x4000 "
     "bytes)"},
    // The tables the loader follows from the import and export directories.
    {"import directory in unmapped space",
     [](std::vector<uint8_t>& b) { directory(b, 1, 0x3ff0, 0x10); },
     "not a loadable module: its import directory runs out of the image before its end (0 "
     "descriptors)"},
    {"import module name outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kImport) + 12, 0x9000); },
     "not a loadable module: import descriptor 1: its module name (0x9000) lies outside the image"},
    {"import module name without NUL",
     [](std::vector<uint8_t>& b) {
       // Fills 0x2200 to 0x22ff, right up to the end of the mapped part of .rdata, so no NUL
       // follows the name inside the section. This also overwrites the TLS callback list and the
       // load config; the expected line shows that the import fault is the one reported.
       std::memset(&b[at_rdata(0x2200)], 'A', 0x100);
       put32(b, at_rdata(kImport) + 12, 0x2200);
     },
     "not a loadable module: import descriptor 1: its module name (0x2200) lies outside the image"},
    {"import address table outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kImport) + 16, 0x3ffe); },
     "not a loadable module: import descriptor 1 (KERNEL32.dll): its address table (0x3ffe) runs "
     "out of the "
     "image before its end (0 entries)"},
    {"import lookup table outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kImport), 0x40000000); },
     "not a loadable module: import descriptor 1 (KERNEL32.dll): its lookup table (0x40000000) "
     "lies outside "
     "the image"},
    {"imported name outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(0x2140), 0x7ffffff0); },
     "not a loadable module: import descriptor 1 (KERNEL32.dll): import 1: its name (0x7ffffff0) "
     "lies "
     "outside the image"},
    {"import descriptors running into unmapped space",
     [](std::vector<uint8_t>& b) {
       // The copy takes 0x22ec to 0x22ff, the last 20 mapped bytes. The next descriptor would
       // start at 0x2300, where nothing is mapped, so the list has one entry and no end.
       std::memcpy(&b[at_rdata(0x22ec)], &b[at_rdata(kImport)], 20);
       directory(b, 1, 0x22ec, 0x28);
     },
     "not a loadable module: its import directory runs out of the image before its end (1 "
     "descriptors)"},
    {"no lookup table: the address table is read in place",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kImport), 0); }, ""},
    {"lookup table running into its address table",
     [](std::vector<uint8_t>& b) {
       // 4 bytes before the address table: the single entry fits, but the zero that ends the
       // lookup table would have to be the first cell at 0x2160.
       put32(b, at_rdata(kImport), 0x215c);
       // Points to the real name, so that the overlap is the only fault left to report.
       put32(b, at_rdata(0x215c), 0x21a0);
     },
     "not a loadable module: import descriptor 1 (KERNEL32.dll): its lookup table (0x215c) lies in "
     "an address "
     "table that the loader writes (0x2160)"},
    {"imported name in the address table",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(0x2140), 0x2160); },
     "not a loadable module: import descriptor 1 (KERNEL32.dll): import 1: its name (0x2160) lies "
     "in an "
     "address table that the loader writes (0x2160)"},
    {"export directory too small", [](std::vector<uint8_t>& b) { directory(b, 0, kExport, 0x20); },
     "not a loadable module: its export directory (0x2000+0x20) is too small or unmapped"},
    {"export address table outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kExport) + 28, 0x3ff0); },
     "not a loadable module: its export address table (0x3ff0, 1 entries) lies outside the image"},
    {"export count huge",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kExport) + 20, 0x40000000); },
     "not a loadable module: its export address table (0x2040, 1073741824 entries) lies outside "
     "the image"},
    {"export name table outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kExport) + 32, 0x1010); },
     "not a loadable module: its export name table (0x1010, 1 entries) lies outside the image"},
    {"export ordinal table outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kExport) + 36, 0x5000); },
     "not a loadable module: its export ordinal table (0x5000, 1 entries) lies outside the image"},
    {"exported name outside", [](std::vector<uint8_t>& b) { put32(b, at_rdata(0x2048), 0x3100); },
     "not a loadable module: its export name 1 (0x3100) lies outside the image"},
    {"exported function outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(0x2040), 0x4000); },
     "not a loadable module: its export 1 (0x4000) lies outside the image"},
    {"export ordinal past the functions",
     [](std::vector<uint8_t>& b) { put16(b, at_rdata(0x2050), 1); },
     "not a loadable module: its export name 1 has ordinal index 1, past its 1 exports"},
    // Base relocations and TLS.
    {"relocation block size 0", [](std::vector<uint8_t>& b) { put32(b, 0x804, 0); },
     "not a loadable module: its base relocation block at 0x3000 has a size of 0x0"},
    {"relocation block longer than its directory",
     [](std::vector<uint8_t>& b) { put32(b, 0x804, 0x100); },
     "not a loadable module: its base relocation block at 0x3000 has a size of 0x100"},
    {"relocation target outside", [](std::vector<uint8_t>& b) { put32(b, 0x800, 0x3ffe); },
     "not a loadable module: its base relocation at 0x3ffe lies outside the image"},
    {"relocation of a 64-bit kind", [](std::vector<uint8_t>& b) { put16(b, 0x808, 0xa000); },
     "not a loadable module: its base relocation at 0x1000 has type 10, not a 32-bit fixup"},
    {"TLS index outside", [](std::vector<uint8_t>& b) { put32(b, at_rdata(kTls) + 8, 0x2210); },
     "not a loadable module: its TLS index (0x2210) lies outside the image"},
    {"TLS data reversed", [](std::vector<uint8_t>& b) { put32(b, at_rdata(kTls), kBase + 0x2300); },
     "not a loadable module: its TLS data (0x10002300 to 0x10002210) lies outside the image"},
    {"TLS callback list outside",
     [](std::vector<uint8_t>& b) { put32(b, at_rdata(kTls) + 12, kBase + 0x5000); },
     "not a loadable module: its TLS callback list (0x10005000) runs out of the image before its "
     "end"},
    {"TLS callback outside", [](std::vector<uint8_t>& b) { put32(b, at_rdata(0x2220), 0x401000); },
     "not a loadable module: its TLS callback 1 (0x401000) lies outside the image"},
    // Headers and sections.
    {"e_lfanew huge", [](std::vector<uint8_t>& b) { put32(b, 0x3c, 0x7ffffff0); },
     "not a loadable module: its PE header offset 0x7ffffff0 lies outside the file (2560 bytes)"},
    {"e_lfanew negative", [](std::vector<uint8_t>& b) { put32(b, 0x3c, 0xfffffffc); },
     "not a loadable module: its PE header offset 0xfffffffc lies outside the file (2560 bytes)"},
    {"e_lfanew at the end of the file", [](std::vector<uint8_t>& b) { put32(b, 0x3c, 0x9f0); },
     "not a loadable module: its PE header offset 0x9f0 lies outside the file (2560 bytes)"},
    {"no PE signature", [](std::vector<uint8_t>& b) { b[kNt + 1] = 'X'; },
     "not a loadable module: no PE signature at 0x80"},
    {"a PE32+ image", [](std::vector<uint8_t>& b) { put16(b, kOptional, 0x20b); },
     "not a loadable module: a 64-bit (PE32+) image, not a 32-bit one"},
    {"a ROM image", [](std::vector<uint8_t>& b) { put16(b, kOptional, 0x107); },
     "not a loadable module: optional header magic 0x107, not PE32"},
    {"machine x86-64", [](std::vector<uint8_t>& b) { put16(b, kNt + 4, 0x8664); },
     "not a loadable module: machine 0x8664, not i386"},
    {"machine ARM", [](std::vector<uint8_t>& b) { put16(b, kNt + 4, 0x1c0); },
     "not a loadable module: machine 0x1c0, not i386"},
    {"an EXE", [](std::vector<uint8_t>& b) { put16(b, kNt + 22, 0x0102); },
     "not a loadable module: a program, not a DLL"},
    {"an object file", [](std::vector<uint8_t>& b) { put16(b, kNt + 22, 0x2100); },
     "not a loadable module: not marked as an executable image"},
    {"SizeOfOptionalHeader too small", [](std::vector<uint8_t>& b) { put16(b, kNt + 20, 64); },
     "not a loadable module: its optional header size 64 is below the 96 bytes of a PE32 one"},
    {"SizeOfOptionalHeader short of the directories",
     [](std::vector<uint8_t>& b) { put16(b, kNt + 20, 200); },
     "not a loadable module: its optional header size 200 is too small for its 16 data "
     "directories"},
    {"SizeOfOptionalHeader huge", [](std::vector<uint8_t>& b) { put16(b, kNt + 20, 0xffff); },
     "not a loadable module: its optional header (0x98+0xffff) runs past the end of the file (2560 "
     "bytes)"},
    {"too many data directories", [](std::vector<uint8_t>& b) { put32(b, kOptional + 92, 17); },
     "not a loadable module: 17 data directories, at most 16"},
    {"NumberOfSections huge", [](std::vector<uint8_t>& b) { put16(b, kNt + 6, 0xffff); },
     "not a loadable module: 65535 sections, expected 1 to 96"},
    {"no sections", [](std::vector<uint8_t>& b) { put16(b, kNt + 6, 0); },
     "not a loadable module: 0 sections, expected 1 to 96"},
    {"section table past SizeOfHeaders", [](std::vector<uint8_t>& b) { put16(b, kNt + 6, 6); },
     "not a loadable module: its headers (0x268 bytes) do not fit its header size 0x200 within its "
     "image "
     "size 0x4000"},
    {"image size 0", [](std::vector<uint8_t>& b) { put32(b, kOptional + 56, 0); },
     "not a loadable module: its image size 0x0 is not that of a module"},
    {"section raw data past the end of the file",
     [](std::vector<uint8_t>& b) { put32(b, kSections + 40 + 20, 0x700); },
     "not a loadable module: section 2 (.rdata): its raw data (0x700+0x400) runs past the end of "
     "the file "
     "(2560 bytes)"},
    {"section raw size wrapping",
     [](std::vector<uint8_t>& b) { put32(b, kSections + 40 + 16, 0xfffffe00); },
     "not a loadable module: section 2 (.rdata): its raw data (0x400+0xfffffe00) runs past the end "
     "of the "
     "file (2560 bytes)"},
    {"section past SizeOfImage",
     [](std::vector<uint8_t>& b) { put32(b, kSections + 80 + 8, 0x1001); },
     "not a loadable module: section 3 (.reloc): its virtual range (0x3000+0x1001) lies outside "
     "the image "
     "(0x4000 bytes)"},
    {"sections out of order",
     [](std::vector<uint8_t>& b) { put32(b, kSections + 40 + 12, 0x1008); },
     "not a loadable module: section 2 (.rdata): its virtual range (0x1008+0x300) overlaps the "
     "headers or "
     "the section before it"},
    {"section without read access",
     [](std::vector<uint8_t>& b) { put32(b, kSections + 40 + 36, 0x80000040); },
     "not a loadable module: section 2 (.rdata): not readable (characteristics 0x80000040)"},
    {"entry point outside", [](std::vector<uint8_t>& b) { put32(b, kOptional + 16, 0x1800); },
     "not a loadable module: its entry point 0x1800 is not in a code section"},
    {"entry point in data", [](std::vector<uint8_t>& b) { put32(b, kOptional + 16, 0x2010); },
     "not a loadable module: its entry point 0x2010 is not in a code section"},
    {"no entry point", [](std::vector<uint8_t>& b) { put32(b, kOptional + 16, 0); }, ""},
    {"not MZ", [](std::vector<uint8_t>& b) { b[0] = 'Z'; }, "not a module (not a Windows DLL)"},
};
// clang-format on

TEST(PeHeaders, RefusesEachFaultWithItsLine) {
  // One mapping serves all the rows, because the changes are made in place and the file keeps its
  // 0xa00 bytes.
  Fenced fence(0xa00);
  for (const Case& c : kCases) {
    // Adds the row's description to a failure, including one raised inside check().
    SCOPED_TRACE(c.fault);
    // Built anew for each row, so the damage of one case cannot hide or cause the answer of the
    // next.
    std::vector<uint8_t> file = small_dll();
    c.damage(file);
    EXPECT_EQ(fence.check(file), c.expect);
  }
}

// The same vector is passed to three calls in a row, which shows that each call replaces the
// earlier result and does not add to it.
TEST(PeHeaders, ListsWhatALoadableModuleImports) {
  std::vector<ImportedModule> imports;
  std::vector<uint8_t> file = small_dll();
  ASSERT_EQ(check_module_headers(file, &imports), "");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].name, "KERNEL32.dll");
  EXPECT_EQ(imports[0].functions, std::vector<std::string>{"GetProcAddress"});
  EXPECT_TRUE(imports[0].ordinals.empty());
  // The top bit marks an import by number, and the low 16 bits give the ordinal, here 5. The
  // address table still holds the entry for the name, so the result shows that the lookup table is
  // the one read.
  put32(file, at_rdata(0x2140), 0x80000005);
  ASSERT_EQ(check_module_headers(file, &imports), "");
  EXPECT_TRUE(imports[0].functions.empty());
  EXPECT_EQ(imports[0].ordinals, std::vector<uint16_t>{5});
  // Puts the PE header far past the 0xa00 bytes of the file, so that this call is refused.
  put32(file, 0x3c, 0x9000);
  EXPECT_NE(check_module_headers(file, &imports), "");
  // A refusal also empties the list, and the imports found by the previous call do not linger.
  EXPECT_TRUE(imports.empty());
}

// The shortest files have exact answers. For the longer cuts only the beginning is checked,
// because the wording depends on which header or section is the first to be incomplete.
TEST(PeHeaders, RefusesTruncatedFiles) {
  const std::vector<uint8_t> whole = small_dll();
  Fenced fence(whole.size());
  EXPECT_EQ(fence.check({}), "not a module (an empty file)");
  EXPECT_EQ(fence.check({'M'}), "not a module (not a Windows DLL)");
  EXPECT_EQ(fence.check({'M', 'Z'}),
            "not a loadable module: the file (2 bytes) is shorter than a DOS header");
  // Cut inside the DOS header, the file header, the optional header, the section table, and in
  // each section's data.
  for (size_t length :
       {63, 64, 0x84, 0x9a, 0xa0, 0x150, 0x1a0, 0x200, 0x201, 0x500, 0x7ff, 0x9ff}) {
    // The lengths sit at the edges: 63 is one byte short of a DOS header, 0x200 keeps all the
    // headers but no section data, and 0x9ff lacks only the last byte.
    SCOPED_TRACE(length);
    std::string answer = fence.check(std::vector<uint8_t>(whole.begin(), whole.begin() + length));
    EXPECT_TRUE(answer.starts_with("not a loadable module: ")) << answer;
  }
}

TEST(PeHeaders, RefusesFilesAboveTheModuleSize) {
  std::vector<uint8_t> file = small_dll();
  // One byte over the limit. The headers at the front are still valid, so the size alone is the
  // reason for refusing it.
  file.resize(kMaxModuleFileSize + 1);
  EXPECT_EQ(check_module_headers(file), "not a loadable module: the file is over 64 MiB");
}

// A shipped module, as the Windows half of the build tree wrote it beside this one.
// UTF-16 text with its NUL, as a version resource holds it.
std::vector<uint8_t> utf16(const char* text) {
  // Widens byte by byte, low byte first, which is right for ASCII text only.
  std::vector<uint8_t> out;
  for (const char* c = text;; ++c) {
    out.push_back(uint8_t(*c)), out.push_back(0);
    // Tested after the push, so the NUL is part of the result: "1.0" gives 8 bytes.
    if (!*c) return out;
  }
}

// A version-resource block: its lengths and type, its key, its value and its children, each
// on a 4-byte boundary.
std::vector<uint8_t> block(const char* key, const std::vector<uint8_t>& value, bool text,
                           std::initializer_list<std::vector<uint8_t>> children = {}) {
  // Room for three 16-bit fields, which are filled in last, because the length is known only once
  // the children are in.
  std::vector<uint8_t> b(6);
  // Rounds up to the next multiple of 4, for example 38 to 40. Positions count from the start of
  // this block; they remain aligned in the parent because each child is itself placed on such a
  // boundary.
  auto pad = [&] { b.resize((b.size() + 3) & ~size_t(3)); };
  const std::vector<uint8_t> name = utf16(key);
  b.insert(b.end(), name.begin(), name.end());
  pad();
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& child : children) {
    // Padding goes before a child and not after the last one, so a block's length does not include
    // trailing padding.
    pad();
    b.insert(b.end(), child.begin(), child.end());
  }
  put16(b, 0, uint32_t(b.size()));
  // Text values are counted in 16-bit units and binary ones in bytes: "1.0" counts as 4, the fixed
  // info as 52.
  put16(b, 2, uint32_t(text ? value.size() / 2 : value.size()));
  put16(b, 4, text ? 1 : 0);
  return b;
}

// A fixed file info of version major.minor.0.0.
std::vector<uint8_t> fixed_info(uint32_t major, uint32_t minor) {
  std::vector<uint8_t> f(52);
  // The signature that marks a fixed file info; the structure is 52 bytes long in all.
  put32(f, 0, 0xfeef04bd);
  put32(f, 4, 0x10000);
  // The major number is in the upper half: 1 and 2 give 0x00010002. The next word stays zero and
  // supplies the last two parts of the version.
  put32(f, 8, major << 16 | minor);
  return f;
}

std::vector<uint8_t> version_info(const char* file_version) {
  // The fixed version is always 1.2 here, whatever the text says, so a test can tell from the
  // result which of the two was used.
  return block("VS_VERSION_INFO", fixed_info(1, 2), false,
               {block("StringFileInfo", {}, true,
                      {block("040904b0", {}, true,
                             {block("CompanyName", utf16("Quen"), true),
                              block("FileVersion", utf16(file_version), true)})})});
}

// The small DLL with a resource directory at 0x2280 holding `data` as its one version
// resource (type 16, name 1, language 0x409), the data at 0x22e0.
std::vector<uint8_t> with_version(const std::vector<uint8_t>& data) {
  // The data may be at most 0x120 bytes, from 0x22e0 to the end of .rdata's file data at 0x2400. A
  // longer resource would run over the relocation block.
  std::vector<uint8_t> b = small_dll();
  put32(b, kSections + 40 + 8, 0x400);  // .rdata mapped up to its file data's end
  // Three levels of 0x18 bytes and a data entry of 0x10 make 0x58. The directory starts at 0x2280,
  // just where the load config ends.
  directory(b, 2, 0x2280, 0x58);
  const size_t r = at_rdata(0x2280);
  // Each level: a directory header with one id entry, pointing at the next level.
  const uint32_t levels[][2] = {{16, 0x80000018}, {1, 0x80000030}, {0x409, 0x48}};
  for (size_t i = 0; i < 3; ++i) {
    // The count of entries with a numeric id; the count of named ones before it stays zero.
    put16(b, r + 0x18 * i + 14, 1);
    put32(b, r + 0x18 * i + 16, levels[i][0]);
    // Offsets count from the start of the resource directory. The top bit says that another
    // directory follows: 0x80000018 leads to the level at 0x18, while the plain 0x48 is the data
    // entry.
    put32(b, r + 0x18 * i + 20, levels[i][1]);
  }
  // Unlike the offsets above, the data entry holds an RVA of the image.
  put32(b, r + 0x48, 0x22e0);
  put32(b, r + 0x4c, uint32_t(data.size()));
  std::memcpy(&b[at_rdata(0x22e0)], data.data(), data.size());
  return b;
}

TEST(ModuleFile, ReadsExportsAndMappedBytes) {
  const std::vector<uint8_t> file = small_dll();
  ModuleFile m;
  ASSERT_EQ(read_module_file(file, m), "");
  ASSERT_EQ(m.exports.size(), 1u);
  EXPECT_EQ(m.exports[0].name, "Linkage");
  EXPECT_EQ(m.exports[0].rva, 0x1000u);
  EXPECT_TRUE(m.is_code(0x1000));
  EXPECT_FALSE(m.is_code(0x2000));
  EXPECT_EQ(m.imports.size(), 1u);
  EXPECT_FALSE(m.version.present);
  // Ten bytes take in the NUL after the nine characters, which is why the expected string is built
  // with an explicit length.
  const auto name = m.read(0x2080, 10);
  ASSERT_TRUE(name);
  EXPECT_EQ(std::string(name->begin(), name->end()), std::string("small.dll", 10));
  // The file has 0x200 bytes for .text, yet only what is mapped can be read.
  EXPECT_EQ(m.read(0x1010, 4), std::nullopt);  // past .text's mapped 0x10 bytes
  // 0x22fc + 8 passes the end at 0x2300 by four bytes. The read gives nothing at all, not the part
  // that is there.
  EXPECT_EQ(m.read(0x22fc, 8), std::nullopt);  // past the end of .rdata
  const auto zeros = m.read(0x22fc, 4);        // mapped, beyond the file data used
  EXPECT_EQ(zeros, std::vector<uint8_t>(4));
  // The cut at 0x300 takes away the data of .rdata. The object already filled above is passed
  // again, to show that a refusal clears it.
  EXPECT_NE(read_module_file(std::vector<uint8_t>(file.begin(), file.begin() + 0x300), m), "");
  EXPECT_TRUE(m.exports.empty());
  EXPECT_FALSE(m.read(0x2080, 1));
}

// Damage in the version resource does not make a module unusable: each of these files still reads
// without an error, and the trouble is noted only in the version's fault.
TEST(ModuleFile, ReadsTheVersionResource) {
  struct VersionCase {
    const char* what;
    std::vector<uint8_t> file;
    std::string version, fault;
  };
  std::vector<uint8_t> past_parent = version_info("1.0");
  // Offset 92 is the length field of the first child: 6 + 32 bytes of header and key, padded to
  // 40, and 52 of fixed info. The real length is 144, so 0xa0 = 160 exceeds both the block and its
  // parent.
  put16(past_parent, 92, 0xa0);  // StringFileInfo longer than the whole resource
  std::vector<uint8_t> outside = with_version(version_info("1.0"));
  // The data is 0xec bytes long, so from 0x3ff0 it would pass the image's end at 0x4000.
  put32(outside, at_rdata(0x2280) + 0x48, 0x3ff0);
  std::vector<uint8_t> language_subdirectory = with_version(version_info("1.0"));
  // Sets the top bit in the third level's entry, which turns the expected data entry into yet
  // another directory.
  put32(language_subdirectory, at_rdata(0x2280) + 0x18 * 2 + 20, 0x80000000);
  const VersionCase cases[] = {
      {"FileVersion text", with_version(version_info("2.5 beta")), "2.5 beta", ""},
      {"fixed version alone", with_version(block("VS_VERSION_INFO", fixed_info(3, 1), false)),
       "3.1.0.0", ""},
      {"another first block", with_version(block("VS_VERSION", fixed_info(1, 0), false)), "",
       "it does not begin with a VS_VERSION_INFO block"},
      {"a block past its parent", with_version(past_parent), "1.2.0.0",
       "one of its blocks runs past the block holding it"},
      {"neither text nor fixed version", with_version(block("VS_VERSION_INFO", {}, false)), "",
       "it holds no file version"},
      {"data outside the image", outside, "", "its data (0x3ff0+0xec) lies outside the image"},
      {"a directory where the data entry should be", language_subdirectory, "",
       "its resource directory entry is damaged"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleFile m;
    ASSERT_EQ(read_module_file(c.file, m), "");
    // Present means that a version resource was found, even where it turned out to be damaged.
    EXPECT_TRUE(m.version.present);
    // In the case of the block past its parent a version and a fault come together: the text is
    // out of reach, but the fixed info before it still gives 1.2.0.0.
    EXPECT_EQ(m.version.file_version, c.version);
    EXPECT_EQ(m.version.fault, c.fault);
  }
}

std::vector<uint8_t> shipped_module() {
  // The path starts from the running test program and not from the current folder, so the test can
  // be started from anywhere. The /proc link ties it to Linux.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  const auto path = exe.parent_path() / "../../windows/gauges/ZB_Quen_Throt.gau";
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector, which the caller has to check for.
  return {std::istreambuf_iterator<char>(in), {}};
}

// Thousands of damaged copies of a real module and of the small DLL, each with a few bytes of
// its headers and the tables next to them flipped or overwritten: each gets an answer, and no
// read leaves the file.
TEST(PeHeaders, AnswersEveryDamagedCopyWithoutReadingPastTheFile) {
  const std::vector<uint8_t> real = shipped_module();
  ASSERT_FALSE(real.empty()) << "the Windows build tree has no ZB_Quen_Throt.gau";
  // The undamaged module must be accepted first; otherwise refusals of its copies would prove
  // nothing.
  ASSERT_EQ(check_module_headers(real), "");
  ModuleFile shipped;
  ASSERT_EQ(read_module_file(real, shipped), "");
  EXPECT_EQ(shipped.version.file_version, "1.0");
  EXPECT_EQ(shipped.version.fault, "");
  // The seed is fixed, and the standard defines this generator's sequence, so a failing round
  // comes back in the next run.
  std::mt19937 random(20261220);
  const uint32_t interesting[] = {0,          1,          0x7f,      0x80,    0xff,
                                  0x1000,     0x7fff,     0xffff,    0x10000, 0x7fffffff,
                                  0x80000000, 0xfffffffc, 0xffffffff};
  int accepted = 0;
  for (const auto& original : {real, small_dll(), with_version(version_info("1.0"))}) {
    // Sized for this original. The damage below changes or shortens a copy but does not lengthen
    // it, so each copy fits.
    Fenced fence(original.size());
    for (int round = 0; round < 5000; ++round) {
      // Starts from the intact bytes again, so damage does not pile up over the rounds.
      std::vector<uint8_t> file = original;
      // Mostly the headers; now and then the first sections, where the tables lie.
      const size_t region = std::min(file.size(), random() % 4 ? size_t(0x400) : size_t(0x8000));
      // One to six changes for each copy; the count is drawn once, when the loop starts.
      for (int n = 1 + random() % 6; n > 0; --n) {
        const size_t at = random() % region;
        switch (random() % 4) {
          // Flips a single bit, which leaves a field close to its valid value and gets past the
          // coarse checks more often than a random byte.
          case 0: file[at] ^= uint8_t(1u << random() % 8); break;
          case 1: file[at] = uint8_t(random()); break;
          case 2:
            // Near the end of a small file the region can leave fewer than four bytes, and such a
            // change is skipped. Rounding the offset down to a multiple of 4 only moves it back,
            // so the write still fits.
            if (at + 4 <= file.size())
              put32(file, at & ~size_t(3), interesting[random() % std::size(interesting)]);
            break;
          case 3:
            // Values up to twice the file size give offsets of which about half fall inside the
            // file, so later tables are followed and not just refused at once.
            if (at + 4 <= file.size())
              put32(file, at & ~size_t(3), uint32_t(random() % (file.size() * 2)));
            break;
        }
      }
      // About one copy in 16 is also cut, to a length from 0 to one byte less than before, so the
      // empty file can occur here too.
      if (random() % 16 == 0) file.resize(random() % file.size());
      // Two things are tested at once: a read past the end would fault on the fence, and the two
      // readers must give the same answer.
      const std::string answer = fence.check(file);
      expect_one_answer(answer);
      accepted += answer.empty();
    }
  }
  EXPECT_GT(accepted, 0);  // the damage is not all fatal: accepting stays possible
}

}  // namespace
}  // namespace core
