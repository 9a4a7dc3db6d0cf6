/*
 * Decides whether a file's bytes form a 32-bit DLL that can be mapped, and gathers its imports,
 * exports and file version on the way. checked() turns away input without the "MZ" mark, then
 * check() reads the headers straight from the file and builds an Image from them. From there the
 * directory walkers address the module by rva through that Image, testing a range with readable()
 * before they read it. A failed test throws Refused, which checked() turns into the message the
 * public functions return. Damage in the version resource is the exception: it is noted in the
 * result and the module is still accepted.
 */
#include "host/core/text.h"
#include "host/core/pe_headers.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace core {

namespace {

// The few PE layout facts the check needs (offsets in bytes).
constexpr size_t kDosHeaderSize = 64;
// Where the DOS header keeps the file offset of the PE signature.
constexpr size_t kLfanewOffset = 0x3c;
constexpr size_t kFileHeaderSize = 20;     // after the 4-byte signature
// The data directories follow these bytes, 8 bytes each: an rva and a size.
constexpr size_t kOptionalFixedSize = 96;  // a PE32 optional header before its directories
constexpr size_t kSectionHeaderSize = 40;
constexpr uint32_t kMachineI386 = 0x14c;
constexpr uint32_t kMagicPe32 = 0x10b;
constexpr uint32_t kMagicPe32Plus = 0x20b;
constexpr uint32_t kFileExecutableImage = 0x0002;
constexpr uint32_t kFileDll = 0x2000;
constexpr uint32_t kSectionCode = 0x00000020;
constexpr uint32_t kSectionExecute = 0x20000000;
constexpr uint32_t kSectionRead = 0x40000000;
constexpr uint32_t kMaxSections = 96;  // the system loader's own limit
// With images held to 1 GiB, the end of an accepted section also fits in 32 bits.
constexpr uint32_t kMaxImageSize = 1u << 30;
// Bounds far above any module's, low enough that a runaway table ends quickly.
constexpr uint32_t kMaxImports = 1024;
constexpr uint32_t kMaxThunks = 65536;
// Counted without the closing NUL.
constexpr uint32_t kMaxNameLength = 512;
constexpr uint32_t kMaxTlsCallbacks = 1024;

// Indexed by directory number; check() refuses more than 16 directories before it uses this table.
constexpr const char* kDirectoryNames[16] = {
    "export", "import",       "resource",       "exception", "security",    "base relocation",
    "debug",  "architecture", "global pointer", "TLS",       "load config", "bound import",
    "IAT",    "delay import", "CLR runtime",    "reserved",
};
// Positions in the data directory table, and so also in kDirectoryNames.
enum Directory { kExport = 0, kImport = 1, kResource = 2, kSecurity = 4, kBaseReloc = 5, kTls = 9 };

using core::printf_text;

struct Refused {
  std::string why;
};
// Since this does not return, code after a failed test may rely on the tested condition, such as
// an optional holding a value.
[[noreturn]] void refuse(const std::string& why) { throw Refused{why}; }

// [at, at + size) lies inside [0, limit), without overflow.
bool within(uint64_t at, uint64_t size, uint64_t limit) {
  // The subtraction comes after the comparison, so it cannot wrap. With a limit of 0x100, at 0x10
  // leaves room for 0xf0 bytes, and a huge size fails instead of wrapping round. An empty range
  // may start exactly at the limit.
  return at <= limit && size <= limit - at;
}

// A little-endian word of the file; the caller has checked that it is inside.
uint32_t le(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint32_t v = 0;
  // Goes from the last byte down to the first, so 4c 01 gives 0x014c.
  for (size_t i = width; i-- > 0;) v = v << 8 | bytes[at + i];
  return v;
}

std::string range(uint64_t at, uint64_t size) {
  return printf_text("(0x%llx+0x%llx)", (unsigned long long)at, (unsigned long long)size);
}

struct Section {
  std::string label;                      // "section 2 (.data)"
  uint32_t rva = 0, extent = 0;           // the virtual range the loader maps
  uint32_t raw_offset = 0, raw_size = 0;  // the file bytes mapped at its start; the rest is zero
  // Set when the section is flagged as code or as executable; either one is enough.
  bool code = false;
};

// The image as the loader lays it out: the headers at 0, then each section at its address.
class Image {
 public:
  // The image keeps a view of the file, not a copy: the bytes must outlive it and whatever holds
  // it.
  Image(std::span<const uint8_t> file, uint32_t size, uint32_t headers,
        std::vector<Section> sections)
      : file_(file), size_(size), headers_(headers), sections_(std::move(sections)) {}

  // Bounds only: a range in a gap between sections is inside, yet not readable().
  bool inside(uint64_t rva, uint64_t bytes) const { return within(rva, bytes, size_); }
  bool is_code(uint64_t rva) const {
    const Region r = region(rva);
    // The headers have no section, so an address there is not code.
    return r.section && r.section->code;
  }

  // Every byte of [rva, rva + bytes) is mapped: in the headers or in a section.
  bool readable(uint64_t rva, uint64_t bytes) const {
    // Bounding the range first also keeps rva + bytes below from overflowing.
    if (!inside(rva, bytes)) return false;
    // Steps from region to region, so a range may cross adjoining sections: with sections at
    // 0x1000 and 0x2000, each 0x1000 long, 0x1ff0+0x20 goes on from 0x2000 and passes. A gap
    // between them would end the walk with false. An empty range inside the image passes without
    // any lookup.
    for (const uint64_t end = rva + bytes; rva < end;) {
      const Region r = region(rva);
      if (!r.end) return false;
      rva = r.end;
    }
    return true;
  }

  // A little-endian word of 1, 2 or 4 bytes at a readable rva.
  uint32_t read(uint64_t rva, size_t width) const {
    uint32_t v = 0;
    // Each byte is looked up on its own because a word may straddle two sections that lie apart in
    // the file.
    for (size_t i = width; i-- > 0;) v = v << 8 | byte(rva + i);
    return v;
  }

  // The bytes of a NUL-terminated name of at most kMaxNameLength characters, all of it
  // readable; nullopt when there is none.
  std::optional<std::string> name_at(uint64_t rva) const {
    std::string name;
    // The bound is inclusive so that a name of exactly kMaxNameLength characters still has its NUL
    // read.
    for (uint32_t i = 0; i <= kMaxNameLength; ++i) {
      // The length is not known beforehand, so each byte is tested just before it is read.
      if (!readable(rva + i, 1)) return std::nullopt;
      const uint8_t c = byte(rva + i);
      if (c == 0) return name;
      name += char(c);
    }
    return std::nullopt;
  }

 private:
  struct Region {
    uint64_t end = 0;                  // 0: unmapped
    const Section* section = nullptr;  // null: the headers
  };
  // Finds the part of the image holding an rva. check() accepts sections only in rising order
  // without overlap, so at most one can match.
  Region region(uint64_t rva) const {
    if (rva < headers_) return {headers_, nullptr};
    for (const auto& s : sections_)
      if (rva >= s.rva && rva - s.rva < s.extent) return {uint64_t(s.rva) + s.extent, &s};
    return {};
  }

  uint8_t byte(uint64_t rva) const {
    const Region r = region(rva);
    // Unmapped addresses read as zero here rather than fail, so callers must ask readable() first
    // to tell the two apart.
    if (!r.end) return 0;
    // The header size is checked against the image size, not the file size, so a short file leaves
    // a tail of zeros.
    if (!r.section) return rva < file_.size() ? file_[rva] : 0;
    const uint64_t offset = rva - r.section->rva;
    // A section with an extent of 0x2000 and 0x400 raw bytes takes offset 0x3ff from the file and
    // reads 0x400 onwards as zero.
    return offset < r.section->raw_size ? file_[r.section->raw_offset + offset] : 0;
  }

  std::span<const uint8_t> file_;
  uint32_t size_, headers_;
  std::vector<Section> sections_;
};

// Needs the whole 40-byte section header at `at` to lie in the file, which check() establishes
// before its loop.
std::string section_label(std::span<const uint8_t> file, size_t at, uint32_t number) {
  std::string name;
  // The name field is 8 bytes and has no NUL when all of them are used.
  for (size_t i = 0; i < 8 && file[at + i]; ++i) {
    const uint8_t c = file[at + i];
    // One unprintable byte drops the name altogether, leaving the number to identify the section
    // in messages.
    if (c < 0x20 || c >= 0x7f) return printf_text("section %u", unsigned(number));
    name += char(c);
  }
  return printf_text("section %u (%s)", unsigned(number), name.c_str());
}

// For messages only: the module name handed to the caller keeps its original bytes.
std::string printable(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c < 0x20 || c > 0x7e) c = '?';
  return out;
}

struct Range {
  uint64_t at, size;
  // Ranges that merely touch do not overlap: 0x1000+0x10 and 0x1010+0x4 are apart. The sums are
  // 64-bit, so ends of 32-bit ranges do not wrap.
  bool overlaps(const Range& o) const { return at < o.at + o.size && o.at < at + size; }
};

// The import descriptors up to the empty one, each module's name and thunk tables and each
// imported name: the loader follows all of them while it binds the module. It writes each
// address table as it goes, so nothing it still has to read may lie in one.
void check_imports(const Image& image, uint32_t directory, std::vector<ImportedModule>* out) {
  constexpr uint32_t kDescriptorSize = 20;
  struct Read {
    Range range;
    std::string what;
    // An index into `written`. SIZE_MAX equals no index there, so by default a read may overlap
    // none of the tables.
    size_t own =
        SIZE_MAX;  // the address table it may share: a table read and then written in place
  };
  // Reads and writes are gathered over all descriptors and compared only at the end, because a
  // table of one module may cover data belonging to another.
  std::vector<Read> reads;
  std::vector<Range> written;
  std::vector<ImportedModule> modules;
  uint32_t n = 0;
  for (;; ++n) {
    const uint64_t at = directory + uint64_t(n) * kDescriptorSize;
    if (!image.readable(at, kDescriptorSize))
      refuse(
          printf_text("its import directory runs out of the image before its end (%u descriptors)",
                      unsigned(n)));
    const uint32_t lookup = image.read(at, 4);
    const uint32_t name = image.read(at + 12, 4);
    const uint32_t thunks = image.read(at + 16, 4);
    // Either field being zero ends the list; the other fields of that descriptor are not looked
    // at.
    if (name == 0 || thunks == 0) break;
    // Tested after the end marker, so exactly kMaxImports modules followed by an empty descriptor
    // still pass.
    if (n == kMaxImports)
      refuse(printf_text("its import directory has no end within %u descriptors", unsigned(n)));
    const std::string rec = printf_text("import descriptor %u", unsigned(n + 1));
    const auto module = image.name_at(name);
    if (!module)
      refuse(printf_text("%s: its module name (0x%x) lies outside the image", rec.c_str(),
                         unsigned(name)));
    const std::string label = rec + " (" + printable(*module) + ")";
    // One more byte than the name, for its NUL.
    reads.push_back({{name, module->size() + 1}, label + ": its module name"});
    // Only the first entry is tested here; the loop below tests the others as it reaches them.
    if (lookup && !image.readable(lookup, 4))
      refuse(printf_text("%s: its lookup table (0x%x) lies outside the image", label.c_str(),
                         unsigned(lookup)));
    ImportedModule imported{*module, {}, {}};
    // The loader reads the names from the lookup table when there is one.
    const uint32_t list = lookup ? lookup : thunks;
    uint32_t i = 0;
    for (;; ++i) {
      const uint64_t entry = list + uint64_t(i) * 4;
      // The two tables are walked in step: entry i of the list names the function whose address
      // goes into slot i of the address table, so both slots must be mapped, the closing one
      // included.
      if (!image.readable(entry, 4) || !image.readable(thunks + uint64_t(i) * 4, 4))
        refuse(printf_text(
            "%s: its address table (0x%x) runs out of the image before its end (%u entries)",
            label.c_str(), unsigned(thunks), unsigned(i)));
      const uint32_t thunk = image.read(entry, 4);
      if (thunk == 0) break;
      if (i == kMaxThunks)
        refuse(printf_text("%s: its address table has no end within %u entries", label.c_str(),
                           unsigned(i)));
      // The top bit marks an import by number, held in the low 16 bits: 0x80000011 is ordinal 17.
      // There is no name to follow.
      if (thunk & 0x80000000u) {
        imported.ordinals.push_back(uint16_t(thunk));
        continue;
      }
      // Without the top bit the entry is the rva of a 2-byte hint, and the name begins right after
      // it.
      const auto function =
          image.readable(thunk, 2) ? image.name_at(uint64_t(thunk) + 2) : std::nullopt;
      if (!function)
        refuse(printf_text("%s: import %u: its name (0x%x) lies outside the image", label.c_str(),
                           unsigned(i + 1), unsigned(thunk)));
      // The 3 extra bytes are the hint and the NUL: "Sleep" takes 8 bytes from `thunk`.
      reads.push_back({{thunk, function->size() + 3},
                       label + printf_text(": import %u: its name", unsigned(i + 1))});
      imported.functions.push_back(*function);
    }
    // The range includes the closing zero entry. When the names come from the address table
    // itself, `own` gets the index that the push to `written` just below will take, so this push
    // has to come first. A separate lookup table gets no such exemption.
    reads.push_back({{list, uint64_t(i + 1) * 4},
                     label + (lookup ? ": its lookup table" : ": its address table"),
                     lookup && lookup != thunks ? SIZE_MAX : written.size()});
    // Leaves out the closing zero, as only the i entries before it receive addresses.
    written.push_back({thunks, uint64_t(i) * 4});
    modules.push_back(std::move(imported));
  }
  // n stopped at the empty descriptor, which is read too, hence n + 1.
  reads.push_back({{directory, uint64_t(n + 1) * kDescriptorSize}, "its import descriptors"});
  for (const Read& r : reads)
    for (size_t w = 0; w < written.size(); ++w)
      if (w != r.own && r.range.overlaps(written[w]))
        refuse(r.what +
               printf_text(" (0x%llx) lies in an address table that the loader writes (0x%llx)",
                           (unsigned long long)r.range.at, (unsigned long long)written[w].at));
  // Filled only once every import has passed; a refusal above leaves the caller's list untouched.
  if (out) *out = std::move(modules);
}

// The export directory's name and its three tables, which GetProcAddress searches.
void check_exports(const Image& image, uint32_t directory, uint32_t size,
                   std::vector<ExportedName>* out) {
  constexpr uint32_t kExportDirectorySize = 40;
  if (size < kExportDirectorySize || !image.readable(directory, kExportDirectorySize))
    refuse("its export directory " + range(directory, size) + " is too small or unmapped");
  // `functions` and `names` are separate counts: exports without a name have a slot in the address
  // table only, while the name and ordinal tables run in parallel with `names` entries each.
  const uint32_t name = image.read(uint64_t(directory) + 12, 4);
  const uint32_t functions = image.read(uint64_t(directory) + 20, 4);
  const uint32_t names = image.read(uint64_t(directory) + 24, 4);
  const uint32_t function_table = image.read(uint64_t(directory) + 28, 4);
  const uint32_t name_table = image.read(uint64_t(directory) + 32, 4);
  const uint32_t ordinal_table = image.read(uint64_t(directory) + 36, 4);
  if (name && !image.name_at(name))
    refuse(printf_text("its export directory's module name (0x%x) lies outside the image",
                       unsigned(name)));
  // The product is taken in 64 bits: 0x40000000 entries of 4 bytes would come to 0 in 32 bits and
  // pass as an empty table. The loops below rely on these three tests and read the tables without
  // further ones.
  if (!image.readable(function_table, uint64_t(functions) * 4))
    refuse(printf_text("its export address table (0x%x, %u entries) lies outside the image",
                       unsigned(function_table), unsigned(functions)));
  if (!image.readable(name_table, uint64_t(names) * 4))
    refuse(printf_text("its export name table (0x%x, %u entries) lies outside the image",
                       unsigned(name_table), unsigned(names)));
  if (!image.readable(ordinal_table, uint64_t(names) * 2))
    refuse(printf_text("its export ordinal table (0x%x, %u entries) lies outside the image",
                       unsigned(ordinal_table), unsigned(names)));
  for (uint32_t i = 0; i < functions; ++i) {
    // A zero is an unused slot and is let through.
    const uint32_t rva = image.read(function_table + uint64_t(i) * 4, 4);
    if (rva && !image.readable(rva, 1))
      refuse(printf_text("its export %u (0x%x) lies outside the image", unsigned(i + 1),
                         unsigned(rva)));
  }
  for (uint32_t i = 0; i < names; ++i) {
    const uint32_t rva = image.read(name_table + uint64_t(i) * 4, 4);
    if (!image.name_at(rva))
      refuse(printf_text("its export name %u (0x%x) lies outside the image", unsigned(i + 1),
                         unsigned(rva)));
    // An index into the address table from 0, not the public ordinal, which would have the
    // directory's ordinal base added. Hence the plain comparison with `functions`.
    const uint32_t ordinal = image.read(ordinal_table + uint64_t(i) * 2, 2);
    if (ordinal >= functions)
      refuse(printf_text("its export name %u has ordinal index %u, past its %u exports",
                         unsigned(i + 1), unsigned(ordinal), unsigned(functions)));
    // The name was read successfully just above, so the dereference holds. Entries are added while
    // the walk goes on, so a later refusal leaves a partly filled list for the caller to drop.
    if (out)
      out->push_back({*image.name_at(rva), image.read(function_table + uint64_t(ordinal) * 4, 4)});
  }
}

// Relocation blocks: each inside the directory, each fixup a 32-bit word inside the image.
void check_relocations(const Image& image, uint32_t directory, uint32_t size) {
  // `at` is the offset inside the directory. It stays at or below `size`, which keeps `size - at`
  // from wrapping.
  for (uint32_t at = 0; at < size;) {
    const uint64_t block_at = uint64_t(directory) + at;
    if (size - at < 8 || !image.readable(block_at, 8))
      refuse(printf_text("its base relocation block at 0x%llx runs past its directory",
                         (unsigned long long)block_at));
    const uint32_t page = image.read(block_at, 4);
    const uint32_t block = image.read(block_at + 4, 4);
    // A block shorter than its own 8-byte header is refused; a size of 0 would otherwise keep the
    // loop on the same block for good.
    if (block < 8 || block > size - at || !image.readable(block_at, block))
      refuse(printf_text("its base relocation block at 0x%llx has a size of 0x%x",
                         (unsigned long long)block_at, unsigned(block)));
    // Entries are 2 bytes each and start after the header; an odd last byte is ignored.
    for (uint32_t e = 8; e + 2 <= block; e += 2) {
      // The top 4 bits are the type and the low 12 the offset in the page: 0x3abc in page 0x2000
      // is a 32-bit fixup at 0x2abc.
      const uint32_t fixup = image.read(block_at + e, 2);
      const uint32_t type = fixup >> 12;
      if (type == 0) continue;  // padding
      const uint64_t target = uint64_t(page) + (fixup & 0xfff);
      if (type != 3)
        refuse(printf_text("its base relocation at 0x%llx has type %u, not a 32-bit fixup",
                           (unsigned long long)target, unsigned(type)));
      // All 4 bytes are tested, since a fixup near the end of a page can reach into the next one.
      if (!image.readable(target, 4))
        refuse(printf_text("its base relocation at 0x%llx lies outside the image",
                           (unsigned long long)target));
    }
    at += block;
  }
}

// The TLS directory holds addresses, image base included: the data the loader copies for each
// thread, the index cell it writes and the callbacks it calls.
void check_tls(const Image& image, uint32_t directory, uint32_t size, uint32_t base) {
  constexpr uint32_t kTlsDirectorySize = 24;
  if (size < kTlsDirectorySize || !image.readable(directory, kTlsDirectorySize))
    refuse("its TLS directory " + range(directory, size) + " is too small or unmapped");
  // Turns an address into an rva before testing it: with a base of 0x10000000, 0x10003000 becomes
  // 0x3000. Addresses below the base are rejected first, as the subtraction would wrap.
  auto mapped = [&](uint32_t address, uint64_t bytes) {
    return address >= base && image.readable(uint64_t(address) - base, bytes);
  };
  const uint32_t start = image.read(directory, 4), end = image.read(uint64_t(directory) + 4, 4);
  const uint32_t index = image.read(uint64_t(directory) + 8, 4);
  const uint32_t callbacks = image.read(uint64_t(directory) + 12, 4);
  // Both zero means there is no initial data. The order test has to precede `end - start`, which
  // is unsigned.
  if ((start || end) && (end < start || !mapped(start, end - start)))
    refuse(printf_text("its TLS data (0x%x to 0x%x) lies outside the image", unsigned(start),
                       unsigned(end)));
  if (index && !mapped(index, 4))
    refuse(printf_text("its TLS index (0x%x) lies outside the image", unsigned(index)));
  if (!callbacks) return;
  for (uint32_t i = 0;; ++i) {
    // Covers the list from its start through entry i, so the read below is inside the image.
    if (!mapped(callbacks, uint64_t(i + 1) * 4))
      refuse(printf_text("its TLS callback list (0x%x) runs out of the image before its end",
                         unsigned(callbacks)));
    const uint32_t callback = image.read(uint64_t(callbacks) - base + uint64_t(i) * 4, 4);
    if (callback == 0) return;
    // Comes after the zero test, so a list of exactly kMaxTlsCallbacks entries with its end marker
    // passes.
    if (i == kMaxTlsCallbacks) refuse("its TLS callback list has no end");
    if (!mapped(callback, 1))
      refuse(printf_text("its TLS callback %u (0x%x) lies outside the image", unsigned(i + 1),
                         unsigned(callback)));
  }
}

// One block of a version resource: a length, a value length, a type (1: text), a UTF-16 key,
// then the value and the child blocks, each on a 4-byte boundary.
struct VersionBlock {
  // Offsets in the fields below count from the start of the resource data, not from the block.
  std::string key;
  size_t value = 0, value_bytes = 0;  // the value's bytes
  size_t children = 0, end = 0;       // the child blocks fill [children, end)
};

// Rounds up to a multiple of 4: 30 becomes 32, and 32 stays.
size_t align4(size_t at) { return (at + 3) & ~size_t(3); }

// UTF-16 text from `at` up to a NUL or `end`, non-ASCII characters as '?'.
std::string utf16_text(std::span<const uint8_t> d, size_t at, size_t end, bool* ended = nullptr) {
  std::string text;
  for (; at + 2 <= end; at += 2) {
    const uint32_t c = le(d, at, 2);
    if (c == 0) {
      if (ended) *ended = true;
      return text;
    }
    text += c >= 0x20 && c < 0x7f ? char(c) : '?';
  }
  if (ended) *ended = false;
  return text;
}

// Reads the block at `at`, which must end by `limit`; nullopt when its length or key cannot be
// right. A wrong value length is not an error: the value is clipped to the block.
std::optional<VersionBlock> version_block(std::span<const uint8_t> d, size_t at, size_t limit) {
  if (at + 6 > limit) return std::nullopt;
  const size_t length = le(d, at, 2), value_length = le(d, at + 2, 2), type = le(d, at + 4, 2);
  // The minimum of 6 also puts b.end beyond `at`, so version_children() moves forward with every
  // block.
  if (length < 6 || length > limit - at) return std::nullopt;
  VersionBlock b;
  b.end = at + length;
  bool ended = false;
  // The search for the NUL stops at the block's end or after kMaxNameLength units, whichever comes
  // first.
  b.key = utf16_text(d, at + 6, std::min(b.end, at + 6 + 2 * size_t(kMaxNameLength)), &ended);
  if (!ended) return std::nullopt;
  // The key "FileVersion" of a block at 0 takes 6 + 2 * 12 = 30 bytes with its NUL, so the value
  // starts at 32. The limit to b.end matters for a block that stops right after its key, where
  // rounding up would pass the end.
  b.value = std::min(align4(at + 6 + 2 * (b.key.size() + 1)), b.end);
  // Text values give their length in 16-bit units, binary ones in bytes, hence the doubling for
  // type 1.
  b.value_bytes = std::min(type == 1 ? 2 * value_length : value_length, b.end - b.value);
  b.children = std::min(align4(b.value + b.value_bytes), b.end);
  return b;
}

// The child blocks of `parent`; false when one of them is damaged.
bool version_children(std::span<const uint8_t> d, const VersionBlock& parent,
                      std::vector<VersionBlock>& out) {
  // Rounding up can carry `at` past parent.end after the last child, which ends the loop normally.
  // On false, `out` keeps the children read before the damaged one.
  for (size_t at = parent.children; at < parent.end;) {
    auto child = version_block(d, at, parent.end);
    if (!child) return false;
    at = align4(child->end);
    out.push_back(std::move(*child));
  }
  return true;
}

// The version resource: the root directory's RT_VERSION entry, its first name and first
// language, and the VS_VERSIONINFO block there with its fixed version and its texts.
VersionResource read_version(const Image& image, uint32_t directory, uint32_t size) {
  constexpr uint32_t kRtVersion = 16;
  constexpr uint32_t kSubdirectory = 0x80000000u;
  constexpr uint32_t kFixedSignature = 0xfeef04bd;
  VersionResource v;
  // The entry of the directory at `offset` with `id` (any id when none): its data offset.
  auto entry = [&](uint32_t offset, std::optional<uint32_t> id) -> std::optional<uint32_t> {
    const uint64_t at = uint64_t(directory) + offset;
    // The directory's 16-byte header must be mapped, as its two entry counts are in the last 4
    // bytes.
    if (offset > size || !image.readable(at, 16)) return std::nullopt;
    const uint32_t named = image.read(at + 12, 2), ids = image.read(at + 14, 2);
    // Named entries precede those with numeric ids, so a search by id skips them. Without an id
    // the first entry of either kind is taken.
    for (uint32_t i = id ? named : 0; i < named + ids; ++i) {
      if (!image.readable(at + 16 + 8 * uint64_t(i), 8)) return std::nullopt;
      if (!id || image.read(at + 16 + 8 * uint64_t(i), 4) == *id)
        return image.read(at + 20 + 8 * uint64_t(i), 4);
    }
    return std::nullopt;
  };
  const auto type = entry(0, kRtVersion);
  if (!type) return v;
  // Set before the lower levels are followed, so a damaged resource counts as present, with a
  // fault.
  v.present = true;
  // The top bit says that the offset leads to another directory: 0x80000018 is the one at 0x18.
  // Type and name entries need the bit; the language entry must lack it, as it leads to the data.
  const auto name = *type & kSubdirectory ? entry(*type & ~kSubdirectory, {}) : std::nullopt;
  const auto language =
      name && *name & kSubdirectory ? entry(*name & ~kSubdirectory, {}) : std::nullopt;
  // The 0 only keeps the sum defined; the test below returns on a missing language before the
  // address is used.
  const uint64_t data_entry = uint64_t(directory) + language.value_or(0);
  if (!language || *language & kSubdirectory || *language > size ||
      !image.readable(data_entry, 8)) {
    v.fault = "its resource directory entry is damaged";
    return v;
  }
  // Unlike the offsets in the directories, this one is an rva of the image.
  const uint32_t rva = image.read(data_entry, 4), bytes = image.read(data_entry + 4, 4);
  // The 64 KiB limit also bounds the copy made below.
  if (bytes > 0x10000 || !image.readable(rva, bytes)) {
    v.fault =
        printf_text("its data (0x%x+0x%x) lies outside the image", unsigned(rva), unsigned(bytes));
    return v;
  }
  // A copy lets the block parser work with plain offsets from 0, whatever sections and zero-filled
  // tails the data spans.
  std::vector<uint8_t> data(bytes);
  for (uint32_t i = 0; i < bytes; ++i) data[i] = uint8_t(image.read(uint64_t(rva) + i, 1));
  const auto root = version_block(data, 0, data.size());
  if (!root || root->key != "VS_VERSION_INFO") {
    v.fault = "it does not begin with a VS_VERSION_INFO block";
    return v;
  }
  std::string fixed;
  // The fixed part is used only if the value holds all 52 bytes of it and starts with its
  // signature; otherwise `fixed` stays empty.
  if (root->value_bytes >= 52 && le(data, root->value, 4) == kFixedSignature) {
    const uint32_t ms = le(data, root->value + 8, 4), ls = le(data, root->value + 12, 4);
    fixed = printf_text("%u.%u.%u.%u", ms >> 16, ms & 0xffff, ls >> 16, ls & 0xffff);
  }
  std::vector<VersionBlock> infos, tables, strings;
  // Goes down level by level: the root's children, the string tables in StringFileInfo, then the
  // strings. The call stands before `&& whole` below so that it still runs after an earlier
  // failure, and undamaged blocks give their texts.
  bool whole = version_children(data, *root, infos);
  for (const auto& info : infos)
    if (info.key == "StringFileInfo") whole = version_children(data, info, tables) && whole;
  for (const auto& table : tables) whole = version_children(data, table, strings) && whole;
  // With several string tables, the first non-empty FileVersion is kept.
  for (const auto& text : strings)
    if (text.key == "FileVersion" && v.file_version.empty())
      v.file_version = utf16_text(data, text.value, text.value + text.value_bytes);
  // The text takes precedence; the numeric version only fills in when no text was found.
  if (v.file_version.empty()) v.file_version = fixed;
  // Damage is reported even if a version was found, and the version is kept beside the fault.
  if (!whole)
    v.fault = "one of its blocks runs past the block holding it";
  else if (v.file_version.empty())
    v.fault = "it holds no file version";
  return v;
}

// What the checked headers lead to besides the check.
struct Contents {
  // A null pointer means the caller does not want that part. Imports and exports are checked all
  // the same, while the version resource is then not read at all.
  std::vector<ImportedModule>* imports = nullptr;
  std::vector<ExportedName>* exports = nullptr;
  VersionResource* version = nullptr;
};

// Works from the front of the file inward: each size or offset is tested before anything located
// by it is read. Keep that order when adding a field, because le() does no bounds test of its own.
Image check(std::span<const uint8_t> file, const Contents& out) {
  const size_t size = file.size();
  if (size > kMaxModuleFileSize)
    refuse(printf_text("the file is over %zu MiB", kMaxModuleFileSize >> 20));
  if (size < kDosHeaderSize)
    refuse(printf_text("the file (%zu bytes) is shorter than a DOS header", size));
  const uint32_t lfanew = le(file, kLfanewOffset, 4);
  const size_t nt = lfanew;
  // Room for the signature, the file header and the 2-byte magic, so all reads down to the magic
  // are inside the file.
  if (!within(nt, 4 + kFileHeaderSize + 2, size))
    refuse(printf_text("its PE header offset 0x%x lies outside the file (%zu bytes)",
                       unsigned(lfanew), size));
  if (le(file, nt, 4) != 0x00004550)
    refuse(printf_text("no PE signature at 0x%x", unsigned(lfanew)));

  const size_t fh = nt + 4;
  const uint32_t machine = le(file, fh, 2);
  const uint32_t section_count = le(file, fh + 2, 2);
  const uint32_t optional_size = le(file, fh + 16, 2);
  const uint32_t characteristics = le(file, fh + 18, 2);
  const size_t oh = fh + kFileHeaderSize;
  const uint32_t magic = le(file, oh, 2);
  // Tested before the machine, so a 64-bit DLL is reported as such and not by a machine number.
  if (magic == kMagicPe32Plus) refuse("a 64-bit (PE32+) image, not a 32-bit one");
  if (magic != kMagicPe32)
    refuse(printf_text("optional header magic 0x%x, not PE32", unsigned(magic)));
  if (machine != kMachineI386) refuse(printf_text("machine 0x%x, not i386", unsigned(machine)));
  if (!(characteristics & kFileExecutableImage)) refuse("not marked as an executable image");
  if (!(characteristics & kFileDll)) refuse("a program, not a DLL");
  if (optional_size < kOptionalFixedSize)
    refuse(printf_text("its optional header size %u is below the %zu bytes of a PE32 one",
                       unsigned(optional_size), kOptionalFixedSize));
  if (!within(oh, optional_size, size))
    refuse(printf_text("its optional header (0x%zx+0x%x) runs past the end of the file (%zu bytes)",
                       oh, unsigned(optional_size), size));

  // Zero means that the module has no entry point, which is accepted below. These fields lie
  // within the 96 fixed bytes just tested.
  const uint32_t entry = le(file, oh + 16, 4);
  const uint32_t image_base = le(file, oh + 28, 4);
  const uint32_t image_size = le(file, oh + 56, 4);
  const uint32_t headers_size = le(file, oh + 60, 4);
  const uint32_t directory_count = le(file, oh + 92, 4);
  // The arrays filled below have 16 places, so this limit must hold before that loop.
  if (directory_count > 16)
    refuse(printf_text("%u data directories, at most 16", unsigned(directory_count)));
  // All 16 directories need 96 + 8 * 16 = 224 bytes.
  if (optional_size < kOptionalFixedSize + 8 * directory_count)
    refuse(printf_text("its optional header size %u is too small for its %u data directories",
                       unsigned(optional_size), unsigned(directory_count)));
  if (image_size == 0 || image_size > kMaxImageSize)
    refuse(printf_text("its image size 0x%x is not that of a module", unsigned(image_size)));

  if (section_count == 0 || section_count > kMaxSections)
    refuse(printf_text("%u sections, expected 1 to %u", unsigned(section_count),
                       unsigned(kMaxSections)));
  // The section table follows the optional header by its declared size, which may be larger than
  // the directories need.
  const size_t table = oh + optional_size;
  const size_t table_size = size_t(section_count) * kSectionHeaderSize;
  if (!within(table, table_size, size))
    refuse("its section table " + range(table, table_size) +
           printf_text(" runs past the end of the file (%zu bytes)", size));
  // The section table has to be part of the mapped headers, and those part of the image.
  if (table + table_size > headers_size || headers_size > image_size)
    refuse(printf_text(
        "its headers (0x%zx bytes) do not fit its header size 0x%x within its image size 0x%x",
        table + table_size, unsigned(headers_size), unsigned(image_size)));

  std::vector<Section> sections;
  uint64_t mapped_end = headers_size;  // sections follow the headers and each other, in order
  for (uint32_t i = 0; i < section_count; ++i) {
    const size_t at = table + size_t(i) * kSectionHeaderSize;
    Section s;
    s.label = section_label(file, at, i + 1);
    const uint32_t virtual_size = le(file, at + 8, 4);
    s.rva = le(file, at + 12, 4);
    s.raw_size = le(file, at + 16, 4);
    s.raw_offset = le(file, at + 20, 4);
    // A virtual size of 0 makes the section as long as its file data.
    s.extent = virtual_size ? virtual_size : s.raw_size;
    const uint32_t flags = le(file, at + 36, 4);
    s.code = (flags & (kSectionCode | kSectionExecute)) != 0;
    // The loader reads the tables in a section and the workbench the records: a section mapped
    // without read access faults both.
    if (!(flags & kSectionRead))
      refuse(printf_text("%s: not readable (characteristics 0x%08x)", s.label.c_str(),
                         unsigned(flags)));
    // A section without file data may carry any raw offset, as it is not used.
    if (s.raw_size && !within(s.raw_offset, s.raw_size, size))
      refuse(s.label + ": its raw data " + range(s.raw_offset, s.raw_size) +
             printf_text(" runs past the end of the file (%zu bytes)", size));
    if (!within(s.rva, s.extent, image_size))
      refuse(s.label + ": its virtual range " + range(s.rva, s.extent) +
             printf_text(" lies outside the image (0x%x bytes)", unsigned(image_size)));
    // Gaps between sections are allowed and count as unmapped; going backwards or overlapping is
    // not, and Image relies on that.
    if (s.rva < mapped_end)
      refuse(s.label + ": its virtual range " + range(s.rva, s.extent) +
             " overlaps the headers or the section before it");
    mapped_end = uint64_t(s.rva) + s.extent;
    // File data beyond the virtual range is not mapped: 0x200 raw bytes for an extent of 0x1a4 are
    // cut to 0x1a4. The file bounds were tested above with the full size.
    s.raw_size = std::min(s.raw_size, s.extent);
    sections.push_back(std::move(s));
  }
  const Image image(file, image_size, headers_size, std::move(sections));
  // The loader calls the entry point while loading: data there would fault inside LoadLibrary.
  if (entry && !image.is_code(entry))
    refuse(printf_text("its entry point 0x%x is not in a code section", unsigned(entry)));

  // Directories past directory_count stay zero and so are treated as absent below.
  uint32_t rva[16] = {}, bytes[16] = {};
  for (uint32_t d = 0; d < directory_count; ++d) {
    rva[d] = le(file, oh + kOptionalFixedSize + 8 * d, 4);
    bytes[d] = le(file, oh + kOptionalFixedSize + 8 * d + 4, 4);
    if (rva[d] == 0 && bytes[d] == 0) continue;
    if (d == kSecurity) {
      // The one directory that is a file offset: the signature is not mapped.
      if (!within(rva[d], bytes[d], size))
        refuse(printf_text(
            "its security directory (file offset 0x%x+0x%x) lies outside the file (%zu bytes)",
            unsigned(rva[d]), unsigned(bytes[d]), size));
    } else if (!image.inside(rva[d], bytes[d])) {
      refuse(printf_text("its %s directory ", kDirectoryNames[d]) + range(rva[d], bytes[d]) +
             printf_text(" lies outside the image (0x%x bytes)", unsigned(image_size)));
    }
  }
  // Imports are walked without the directory's size, since their end is the empty descriptor; the
  // other walkers take it.
  if (rva[kImport]) check_imports(image, rva[kImport], out.imports);
  if (rva[kExport]) check_exports(image, rva[kExport], bytes[kExport], out.exports);
  if (rva[kBaseReloc]) check_relocations(image, rva[kBaseReloc], bytes[kBaseReloc]);
  if (rva[kTls]) check_tls(image, rva[kTls], bytes[kTls], image_base);
  // Comes last, after everything that can refuse the module.
  if (out.version && rva[kResource])
    *out.version = read_version(image, rva[kResource], bytes[kResource]);
  return image;
}

}  // namespace

namespace {

// Gives either an image, with `why` left as it was, or nullopt with the reason in `why`. Callers
// pass an empty `why`, so an empty one afterwards means acceptance.
std::optional<Image> checked(std::span<const uint8_t> file, const Contents& out, std::string& why) {
  if (file.empty()) {
    why = "not a module (an empty file)";
  } else if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') {
    why = "not a module (not a Windows DLL)";
  } else {
    try {
      return check(file, out);
    } catch (const Refused& r) { why = "not a loadable module: " + r.why; }
  }
  return std::nullopt;
}

}  // namespace

// Returns an empty string for an accepted module, else the reason.
std::string check_module_headers(std::span<const uint8_t> file,
                                 std::vector<ImportedModule>* imports) {
  if (imports) imports->clear();
  std::string why;
  // check_imports() may have filled the list before a later directory was refused, so it is
  // emptied again.
  if (!checked(file, {.imports = imports}, why) && imports) imports->clear();
  return why;
}

// Holds the Image together with its view of the file, so the bytes given to read_module_file()
// must stay in place as long as a ModuleFile is read through it.
struct ModuleFile::Mapping {
  explicit Mapping(Image mapped) : image(std::move(mapped)) {}
  Image image;
};

std::optional<std::vector<uint8_t>> ModuleFile::read(uint64_t rva, size_t bytes) const {
  // Testing the range before the allocation bounds `bytes` by the image size. Without a mapping,
  // as after a refusal, there is nothing to read.
  if (!mapping || !mapping->image.readable(rva, bytes)) return std::nullopt;
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(mapping->image.read(rva + i, 1));
  return out;
}

bool ModuleFile::is_code(uint64_t rva) const { return mapping && mapping->image.is_code(rva); }

std::string read_module_file(std::span<const uint8_t> file, ModuleFile& out) {
  // Drops what an earlier call left, as the export list is appended to.
  out = {};
  std::string why;
  // The parts are filled in place during the check, so the refusal branch below resets `out` to
  // remove a partial result.
  auto image = checked(file, {&out.imports, &out.exports, &out.version}, why);
  if (image)
    out.mapping = std::make_shared<const ModuleFile::Mapping>(std::move(*image));
  else
    out = {};
  return why;
}

}  // namespace core
