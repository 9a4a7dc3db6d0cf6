#include "host/core/pe_headers.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace core {

namespace {

// The few PE layout facts the check needs (offsets in bytes).
constexpr size_t kDosHeaderSize = 64;
constexpr size_t kLfanewOffset = 0x3c;
constexpr size_t kFileHeaderSize = 20;     // after the 4-byte signature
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
constexpr uint32_t kMaxImageSize = 1u << 30;
// Bounds far above any module's, low enough that a runaway table ends quickly.
constexpr uint32_t kMaxImports = 1024;
constexpr uint32_t kMaxThunks = 65536;
constexpr uint32_t kMaxNameLength = 512;
constexpr uint32_t kMaxTlsCallbacks = 1024;

constexpr const char* kDirectoryNames[16] = {
    "export", "import",       "resource",       "exception", "security",    "base relocation",
    "debug",  "architecture", "global pointer", "TLS",       "load config", "bound import",
    "IAT",    "delay import", "CLR runtime",    "reserved",
};
enum Directory { kExport = 0, kImport = 1, kSecurity = 4, kBaseReloc = 5, kTls = 9 };

template <typename... Args>
std::string fmt(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

struct Refused {
  std::string why;
};
[[noreturn]] void refuse(const std::string& why) { throw Refused{why}; }

// [at, at + size) lies inside [0, limit), without overflow.
bool within(uint64_t at, uint64_t size, uint64_t limit) {
  return at <= limit && size <= limit - at;
}

// A little-endian word of the file; the caller has checked that it is inside.
uint32_t le(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = width; i-- > 0;) v = v << 8 | bytes[at + i];
  return v;
}

std::string range(uint64_t at, uint64_t size) {
  return fmt("(0x%llx+0x%llx)", (unsigned long long)at, (unsigned long long)size);
}

struct Section {
  std::string label;                      // "section 2 (.data)"
  uint32_t rva = 0, extent = 0;           // the virtual range the loader maps
  uint32_t raw_offset = 0, raw_size = 0;  // the file bytes mapped at its start; the rest is zero
  bool code = false;
};

// The image as the loader lays it out: the headers at 0, then each section at its address.
class Image {
 public:
  Image(std::span<const uint8_t> file, uint32_t size, uint32_t headers,
        std::vector<Section> sections)
      : file_(file), size_(size), headers_(headers), sections_(std::move(sections)) {}

  bool inside(uint64_t rva, uint64_t bytes) const { return within(rva, bytes, size_); }
  bool is_code(uint64_t rva) const {
    const Region r = region(rva);
    return r.section && r.section->code;
  }

  // Every byte of [rva, rva + bytes) is mapped: in the headers or in a section.
  bool readable(uint64_t rva, uint64_t bytes) const {
    if (!inside(rva, bytes)) return false;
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
    for (size_t i = width; i-- > 0;) v = v << 8 | byte(rva + i);
    return v;
  }

  // The bytes of a NUL-terminated name of at most kMaxNameLength characters, all of it
  // readable; nullopt when there is none.
  std::optional<std::string> name_at(uint64_t rva) const {
    std::string name;
    for (uint32_t i = 0; i <= kMaxNameLength; ++i) {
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
  Region region(uint64_t rva) const {
    if (rva < headers_) return {headers_, nullptr};
    for (const auto& s : sections_)
      if (rva >= s.rva && rva - s.rva < s.extent) return {uint64_t(s.rva) + s.extent, &s};
    return {};
  }

  uint8_t byte(uint64_t rva) const {
    const Region r = region(rva);
    if (!r.end) return 0;
    if (!r.section) return rva < file_.size() ? file_[rva] : 0;
    const uint64_t offset = rva - r.section->rva;
    return offset < r.section->raw_size ? file_[r.section->raw_offset + offset] : 0;
  }

  std::span<const uint8_t> file_;
  uint32_t size_, headers_;
  std::vector<Section> sections_;
};

std::string section_label(std::span<const uint8_t> file, size_t at, uint32_t number) {
  std::string name;
  for (size_t i = 0; i < 8 && file[at + i]; ++i) {
    const uint8_t c = file[at + i];
    if (c < 0x20 || c >= 0x7f) return fmt("section %u", unsigned(number));
    name += char(c);
  }
  return fmt("section %u (%s)", unsigned(number), name.c_str());
}

std::string printable(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c < 0x20 || c > 0x7e) c = '?';
  return out;
}

struct Range {
  uint64_t at, size;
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
    size_t own =
        SIZE_MAX;  // the address table it may share: a table read and then written in place
  };
  std::vector<Read> reads;
  std::vector<Range> written;
  std::vector<ImportedModule> modules;
  uint32_t n = 0;
  for (;; ++n) {
    const uint64_t at = directory + uint64_t(n) * kDescriptorSize;
    if (!image.readable(at, kDescriptorSize))
      refuse(fmt("its import directory runs out of the image before its end (%u descriptors)",
                 unsigned(n)));
    const uint32_t lookup = image.read(at, 4);
    const uint32_t name = image.read(at + 12, 4);
    const uint32_t thunks = image.read(at + 16, 4);
    if (name == 0 || thunks == 0) break;
    if (n == kMaxImports)
      refuse(fmt("its import directory has no end within %u descriptors", unsigned(n)));
    const std::string rec = fmt("import descriptor %u", unsigned(n + 1));
    const auto module = image.name_at(name);
    if (!module)
      refuse(fmt("%s: its module name (0x%x) lies outside the image", rec.c_str(), unsigned(name)));
    const std::string label = rec + " (" + printable(*module) + ")";
    reads.push_back({{name, module->size() + 1}, label + ": its module name"});
    if (lookup && !image.readable(lookup, 4))
      refuse(fmt("%s: its lookup table (0x%x) lies outside the image", label.c_str(),
                 unsigned(lookup)));
    ImportedModule imported{*module, {}, {}};
    // The loader reads the names from the lookup table when there is one.
    const uint32_t list = lookup ? lookup : thunks;
    uint32_t i = 0;
    for (;; ++i) {
      const uint64_t entry = list + uint64_t(i) * 4;
      if (!image.readable(entry, 4) || !image.readable(thunks + uint64_t(i) * 4, 4))
        refuse(fmt("%s: its address table (0x%x) runs out of the image before its end (%u entries)",
                   label.c_str(), unsigned(thunks), unsigned(i)));
      const uint32_t thunk = image.read(entry, 4);
      if (thunk == 0) break;
      if (i == kMaxThunks)
        refuse(
            fmt("%s: its address table has no end within %u entries", label.c_str(), unsigned(i)));
      if (thunk & 0x80000000u) {
        imported.ordinals.push_back(uint16_t(thunk));
        continue;
      }
      const auto function =
          image.readable(thunk, 2) ? image.name_at(uint64_t(thunk) + 2) : std::nullopt;
      if (!function)
        refuse(fmt("%s: import %u: its name (0x%x) lies outside the image", label.c_str(),
                   unsigned(i + 1), unsigned(thunk)));
      reads.push_back(
          {{thunk, function->size() + 3}, label + fmt(": import %u: its name", unsigned(i + 1))});
      imported.functions.push_back(*function);
    }
    reads.push_back({{list, uint64_t(i + 1) * 4},
                     label + (lookup ? ": its lookup table" : ": its address table"),
                     lookup && lookup != thunks ? SIZE_MAX : written.size()});
    written.push_back({thunks, uint64_t(i) * 4});
    modules.push_back(std::move(imported));
  }
  reads.push_back({{directory, uint64_t(n + 1) * kDescriptorSize}, "its import descriptors"});
  for (const Read& r : reads)
    for (size_t w = 0; w < written.size(); ++w)
      if (w != r.own && r.range.overlaps(written[w]))
        refuse(r.what + fmt(" (0x%llx) lies in an address table that the loader writes (0x%llx)",
                            (unsigned long long)r.range.at, (unsigned long long)written[w].at));
  if (out) *out = std::move(modules);
}

// The export directory's name and its three tables, which GetProcAddress searches.
void check_exports(const Image& image, uint32_t directory, uint32_t size) {
  constexpr uint32_t kExportDirectorySize = 40;
  if (size < kExportDirectorySize || !image.readable(directory, kExportDirectorySize))
    refuse("its export directory " + range(directory, size) + " is too small or unmapped");
  const uint32_t name = image.read(uint64_t(directory) + 12, 4);
  const uint32_t functions = image.read(uint64_t(directory) + 20, 4);
  const uint32_t names = image.read(uint64_t(directory) + 24, 4);
  const uint32_t function_table = image.read(uint64_t(directory) + 28, 4);
  const uint32_t name_table = image.read(uint64_t(directory) + 32, 4);
  const uint32_t ordinal_table = image.read(uint64_t(directory) + 36, 4);
  if (name && !image.name_at(name))
    refuse(fmt("its export directory's module name (0x%x) lies outside the image", unsigned(name)));
  if (!image.readable(function_table, uint64_t(functions) * 4))
    refuse(fmt("its export address table (0x%x, %u entries) lies outside the image",
               unsigned(function_table), unsigned(functions)));
  if (!image.readable(name_table, uint64_t(names) * 4))
    refuse(fmt("its export name table (0x%x, %u entries) lies outside the image",
               unsigned(name_table), unsigned(names)));
  if (!image.readable(ordinal_table, uint64_t(names) * 2))
    refuse(fmt("its export ordinal table (0x%x, %u entries) lies outside the image",
               unsigned(ordinal_table), unsigned(names)));
  for (uint32_t i = 0; i < functions; ++i) {
    const uint32_t rva = image.read(function_table + uint64_t(i) * 4, 4);
    if (rva && !image.readable(rva, 1))
      refuse(fmt("its export %u (0x%x) lies outside the image", unsigned(i + 1), unsigned(rva)));
  }
  for (uint32_t i = 0; i < names; ++i) {
    const uint32_t rva = image.read(name_table + uint64_t(i) * 4, 4);
    if (!image.name_at(rva))
      refuse(
          fmt("its export name %u (0x%x) lies outside the image", unsigned(i + 1), unsigned(rva)));
    const uint32_t ordinal = image.read(ordinal_table + uint64_t(i) * 2, 2);
    if (ordinal >= functions)
      refuse(fmt("its export name %u has ordinal index %u, past its %u exports", unsigned(i + 1),
                 unsigned(ordinal), unsigned(functions)));
  }
}

// Relocation blocks: each inside the directory, each fixup a 32-bit word inside the image.
void check_relocations(const Image& image, uint32_t directory, uint32_t size) {
  for (uint32_t at = 0; at < size;) {
    const uint64_t block_at = uint64_t(directory) + at;
    if (size - at < 8 || !image.readable(block_at, 8))
      refuse(fmt("its base relocation block at 0x%llx runs past its directory",
                 (unsigned long long)block_at));
    const uint32_t page = image.read(block_at, 4);
    const uint32_t block = image.read(block_at + 4, 4);
    if (block < 8 || block > size - at || !image.readable(block_at, block))
      refuse(fmt("its base relocation block at 0x%llx has a size of 0x%x",
                 (unsigned long long)block_at, unsigned(block)));
    for (uint32_t e = 8; e + 2 <= block; e += 2) {
      const uint32_t fixup = image.read(block_at + e, 2);
      const uint32_t type = fixup >> 12;
      if (type == 0) continue;  // padding
      const uint64_t target = uint64_t(page) + (fixup & 0xfff);
      if (type != 3)
        refuse(fmt("its base relocation at 0x%llx has type %u, not a 32-bit fixup",
                   (unsigned long long)target, unsigned(type)));
      if (!image.readable(target, 4))
        refuse(fmt("its base relocation at 0x%llx lies outside the image",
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
  auto mapped = [&](uint32_t address, uint64_t bytes) {
    return address >= base && image.readable(uint64_t(address) - base, bytes);
  };
  const uint32_t start = image.read(directory, 4), end = image.read(uint64_t(directory) + 4, 4);
  const uint32_t index = image.read(uint64_t(directory) + 8, 4);
  const uint32_t callbacks = image.read(uint64_t(directory) + 12, 4);
  if ((start || end) && (end < start || !mapped(start, end - start)))
    refuse(
        fmt("its TLS data (0x%x to 0x%x) lies outside the image", unsigned(start), unsigned(end)));
  if (index && !mapped(index, 4))
    refuse(fmt("its TLS index (0x%x) lies outside the image", unsigned(index)));
  if (!callbacks) return;
  for (uint32_t i = 0;; ++i) {
    if (!mapped(callbacks, uint64_t(i + 1) * 4))
      refuse(fmt("its TLS callback list (0x%x) runs out of the image before its end",
                 unsigned(callbacks)));
    const uint32_t callback = image.read(uint64_t(callbacks) - base + uint64_t(i) * 4, 4);
    if (callback == 0) return;
    if (i == kMaxTlsCallbacks) refuse("its TLS callback list has no end");
    if (!mapped(callback, 1))
      refuse(fmt("its TLS callback %u (0x%x) lies outside the image", unsigned(i + 1),
                 unsigned(callback)));
  }
}

void check(std::span<const uint8_t> file, std::vector<ImportedModule>* imports) {
  const size_t size = file.size();
  if (size > kMaxModuleFileSize) refuse(fmt("the file is over %zu MiB", kMaxModuleFileSize >> 20));
  if (size < kDosHeaderSize) refuse(fmt("the file (%zu bytes) is shorter than a DOS header", size));
  const uint32_t lfanew = le(file, kLfanewOffset, 4);
  const size_t nt = lfanew;
  if (!within(nt, 4 + kFileHeaderSize + 2, size))
    refuse(
        fmt("its PE header offset 0x%x lies outside the file (%zu bytes)", unsigned(lfanew), size));
  if (le(file, nt, 4) != 0x00004550) refuse(fmt("no PE signature at 0x%x", unsigned(lfanew)));

  const size_t fh = nt + 4;
  const uint32_t machine = le(file, fh, 2);
  const uint32_t section_count = le(file, fh + 2, 2);
  const uint32_t optional_size = le(file, fh + 16, 2);
  const uint32_t characteristics = le(file, fh + 18, 2);
  const size_t oh = fh + kFileHeaderSize;
  const uint32_t magic = le(file, oh, 2);
  if (magic == kMagicPe32Plus) refuse("a 64-bit (PE32+) image, not a 32-bit one");
  if (magic != kMagicPe32) refuse(fmt("optional header magic 0x%x, not PE32", unsigned(magic)));
  if (machine != kMachineI386) refuse(fmt("machine 0x%x, not i386", unsigned(machine)));
  if (!(characteristics & kFileExecutableImage)) refuse("not marked as an executable image");
  if (!(characteristics & kFileDll)) refuse("a program, not a DLL");
  if (optional_size < kOptionalFixedSize)
    refuse(fmt("its optional header size %u is below the %zu bytes of a PE32 one",
               unsigned(optional_size), kOptionalFixedSize));
  if (!within(oh, optional_size, size))
    refuse(fmt("its optional header (0x%zx+0x%x) runs past the end of the file (%zu bytes)", oh,
               unsigned(optional_size), size));

  const uint32_t entry = le(file, oh + 16, 4);
  const uint32_t image_base = le(file, oh + 28, 4);
  const uint32_t image_size = le(file, oh + 56, 4);
  const uint32_t headers_size = le(file, oh + 60, 4);
  const uint32_t directory_count = le(file, oh + 92, 4);
  if (directory_count > 16)
    refuse(fmt("%u data directories, at most 16", unsigned(directory_count)));
  if (optional_size < kOptionalFixedSize + 8 * directory_count)
    refuse(fmt("its optional header size %u is too small for its %u data directories",
               unsigned(optional_size), unsigned(directory_count)));
  if (image_size == 0 || image_size > kMaxImageSize)
    refuse(fmt("its image size 0x%x is not that of a module", unsigned(image_size)));

  if (section_count == 0 || section_count > kMaxSections)
    refuse(fmt("%u sections, expected 1 to %u", unsigned(section_count), unsigned(kMaxSections)));
  const size_t table = oh + optional_size;
  const size_t table_size = size_t(section_count) * kSectionHeaderSize;
  if (!within(table, table_size, size))
    refuse("its section table " + range(table, table_size) +
           fmt(" runs past the end of the file (%zu bytes)", size));
  if (table + table_size > headers_size || headers_size > image_size)
    refuse(
        fmt("its headers (0x%zx bytes) do not fit its header size 0x%x within its image size 0x%x",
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
    s.extent = virtual_size ? virtual_size : s.raw_size;
    const uint32_t flags = le(file, at + 36, 4);
    s.code = (flags & (kSectionCode | kSectionExecute)) != 0;
    // The loader reads the tables in a section and the workbench the records: a section mapped
    // without read access faults both.
    if (!(flags & kSectionRead))
      refuse(fmt("%s: not readable (characteristics 0x%08x)", s.label.c_str(), unsigned(flags)));
    if (s.raw_size && !within(s.raw_offset, s.raw_size, size))
      refuse(s.label + ": its raw data " + range(s.raw_offset, s.raw_size) +
             fmt(" runs past the end of the file (%zu bytes)", size));
    if (!within(s.rva, s.extent, image_size))
      refuse(s.label + ": its virtual range " + range(s.rva, s.extent) +
             fmt(" lies outside the image (0x%x bytes)", unsigned(image_size)));
    if (s.rva < mapped_end)
      refuse(s.label + ": its virtual range " + range(s.rva, s.extent) +
             " overlaps the headers or the section before it");
    mapped_end = uint64_t(s.rva) + s.extent;
    s.raw_size = std::min(s.raw_size, s.extent);
    sections.push_back(std::move(s));
  }
  const Image image(file, image_size, headers_size, std::move(sections));
  // The loader calls the entry point while loading: data there would fault inside LoadLibrary.
  if (entry && !image.is_code(entry))
    refuse(fmt("its entry point 0x%x is not in a code section", unsigned(entry)));

  uint32_t rva[16] = {}, bytes[16] = {};
  for (uint32_t d = 0; d < directory_count; ++d) {
    rva[d] = le(file, oh + kOptionalFixedSize + 8 * d, 4);
    bytes[d] = le(file, oh + kOptionalFixedSize + 8 * d + 4, 4);
    if (rva[d] == 0 && bytes[d] == 0) continue;
    if (d == kSecurity) {
      // The one directory that is a file offset: the signature is not mapped.
      if (!within(rva[d], bytes[d], size))
        refuse(
            fmt("its security directory (file offset 0x%x+0x%x) lies outside the file (%zu bytes)",
                unsigned(rva[d]), unsigned(bytes[d]), size));
    } else if (!image.inside(rva[d], bytes[d])) {
      refuse(fmt("its %s directory ", kDirectoryNames[d]) + range(rva[d], bytes[d]) +
             fmt(" lies outside the image (0x%x bytes)", unsigned(image_size)));
    }
  }
  if (rva[kImport]) check_imports(image, rva[kImport], imports);
  if (rva[kExport]) check_exports(image, rva[kExport], bytes[kExport]);
  if (rva[kBaseReloc]) check_relocations(image, rva[kBaseReloc], bytes[kBaseReloc]);
  if (rva[kTls]) check_tls(image, rva[kTls], bytes[kTls], image_base);
}

}  // namespace

std::string check_module_headers(std::span<const uint8_t> file,
                                 std::vector<ImportedModule>* imports) {
  if (imports) imports->clear();
  if (file.empty()) return "not a module (an empty file)";
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z')
    return "not a module (not a Windows DLL)";
  try {
    check(file, imports);
  } catch (const Refused& r) { return "not a loadable module: " + r.why; }
  return {};
}

}  // namespace core
