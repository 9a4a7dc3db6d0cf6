/*
 * Checks a loaded module's records before the host relies on them. map_image reads the sections
 * from the image's headers, and Checker follows the pointers from the linkage and import table
 * through gauges, elements and mouse areas, testing each range against those sections before
 * reading it. The first fault is thrown as a Fault, which find_record_fault turns into a return
 * value and validate_module into one line of text. The order of checks matters, since later ones
 * read what earlier ones have proved readable.
 */
#include "host/core/text.h"
#include "host/win32/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>

#include "host/win32/kinds.h"

namespace host {

// The whole range must lie in one section; a range that crosses into the next finds none, even if
// the two touch. The size is compared with the room left, not added to the address, so a huge size
// cannot wrap round. In a section from 0x1000 to 0x3000, 0x10 bytes at 0x2ff0 fit and 0x11 do not.
const ImageMap::Section* ImageMap::section_of(const void* p, size_t bytes) const {
  auto a = reinterpret_cast<uintptr_t>(p);
  for (const auto& s : sections)
    if (a >= s.begin && a < s.end && bytes <= s.end - a) return &s;
  return nullptr;
}

// Tests only the first byte: that the address lies in an executable section, not that a function
// starts there.
bool ImageMap::is_code(const void* p) const {
  const Section* s = section_of(p, 1);
  return s && s->code;
}

bool ImageMap::is_writable(const void* p, size_t bytes) const {
  const Section* s = section_of(p, bytes);
  return s && s->writable;
}

// Gives a map without sections when the handle is null or the headers are not those of a 32-bit
// image; section_of then finds nothing, so no address counts as code or writable.
ImageMap map_image(HMODULE module) {
  ImageMap map;
  auto* base = reinterpret_cast<const uint8_t*>(module);
  if (!base) return map;
  // The loader always maps the first page, and the headers of any image it accepts lie in it.
  constexpr size_t kHeaderPage = 0x1000;
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // e_lfanew is signed, so the negative case is ruled out before the cast to size_t. The bound
  // keeps the NT headers within the page that is known to be mapped.
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
      size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > kHeaderPage)
    return map;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
    return map;
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  const size_t count = nt->FileHeader.NumberOfSections;
  // The section count comes from the image, so the end of the section table must be checked before
  // the loop reads it.
  if (reinterpret_cast<const uint8_t*>(section + count) > base + kHeaderPage) return map;

  map.base = reinterpret_cast<uintptr_t>(base);
  map.size = nt->OptionalHeader.SizeOfImage;
  for (size_t i = 0; i < count; ++i, ++section) {
    size_t begin = section->VirtualAddress;
    // A virtual size of 0 means that the raw size gives the section's length.
    size_t length = section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData;
    if (begin >= map.size || length == 0) continue;
    // Cuts a section off at the image's end without adding first: with an image size of 0x5000, a
    // section at 0x4000 of length 0x2000 ends at 0x5000.
    size_t end = begin + std::min(length, map.size - begin);
    map.sections.push_back({map.base + begin, map.base + end,
                            (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0,
                            (section->Characteristics & IMAGE_SCN_MEM_WRITE) != 0});
  }
  return map;
}

namespace {

using namespace gauge;

// Bounds far above what any gauge needs, low enough that a runaway list ends quickly.
constexpr size_t kMaxGauges = 16;
constexpr size_t kMaxNameLength = 64;
constexpr size_t kMaxElements = 256;
constexpr size_t kMaxChildren = 64;
constexpr size_t kMaxFailures = 64;
constexpr uint32_t kMaxRows = 64;
constexpr uint32_t kMaxPictures = 64;
constexpr size_t kMaxAreas = 256;
constexpr size_t kMaxTooltipLength = 512;
constexpr size_t kMaxTooltipArgs = 16;

using core::printf_text;

std::string hex(const void* p) {
  return printf_text("0x%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
}

// The first fault found; validation stops there.
struct Fault {
  RecordFault fault;
};

// The elements of one gauge met so far, each with its number in drawing order (from 1).
struct Tree {
  // Each element's back pointer must equal this header.
  const GaugeHeader* header;
  std::string gauge;  // "gauge NAME", the prefix of every message
  // Its size plus one is the next element's number, and a child already in it reveals a loop or a
  // shared element.
  std::map<const ElementHeader*, size_t> numbers;
};

// Each check returns when the record is sound and throws a Fault otherwise, so code after a check
// may rely on it. A pointer goes through inside, writable or a contains test before it is read.
class Checker {
 public:
  explicit Checker(const ImageMap& image) : image_(image) {}

  void linkage(const ModuleLinkage* l) {
    const std::string rec = "Linkage";
    // Covers the fields before the gauge table only; list_length checks the table entry by entry,
    // as its length is not known yet.
    inside(rec, "record", l, offsetof(ModuleLinkage, gauges));
    filled(rec, l, offsetof(ModuleLinkage, gauges));
    if (l->module_id != kModuleId)
      fail(rec, "module id",
           printf_text("0x%x, expected 0x%x", unsigned(l->module_id), unsigned(kModuleId)));
    if (l->version != kModuleVersion)
      fail(rec, "module version",
           printf_text("0x%x, expected 0x%x", unsigned(l->version), unsigned(kModuleVersion)));
    // Both routines may be null; one that is set must point into code.
    code(rec, "init routine", l->init, true);
    code(rec, "deinit routine", l->deinit, true);
    size_t n = list_length(rec, "gauge table", l->gauges, kMaxGauges, "null terminator",
                           [](const GaugeHeader* g) { return !g; });
    if (n == 0) fail(rec, "gauge table", "empty, the module has no gauge");
    // Proves each header readable in full, which gauge() takes for granted.
    for (size_t i = 0; i < n; ++i)
      inside(rec, printf_text("gauge table entry %zu", i + 1), l->gauges[i], sizeof(GaugeHeader));
  }

  void imports(const ModuleImports* t) {
    const std::string rec = "ImportTable";
    writable(rec, "record", t, sizeof *t);
    if (t->panel.id != kImportPanelServices)
      fail(rec, "first entry",
           printf_text("id 0x%x, expected 0x%x", unsigned(t->panel.id),
                       unsigned(kImportPanelServices)));
    // The host supplies one service table, so the entry after it must already be the end.
    if (t->end.id != 0 || t->end.services != nullptr)
      fail(rec, "end entry",
           printf_text("id 0x%x, pointer %s, expected all zero", unsigned(t->end.id),
                       hex(t->end.services).c_str()));
  }

  // Needs a header that linkage() has found inside the module. Messages use the gauge's number
  // until its name has proved readable, then the name.
  void gauge(const GaugeHeader* g, size_t number) {
    std::string rec = printf_text("gauge %zu", number);
    filled(rec, g, sizeof *g);
    std::string name = text(rec, "name", g->name, kMaxNameLength, true);
    if (name.empty()) fail(rec, "name", "empty");
    rec = "gauge " + name;
    if (g->version != kHeaderVersion)
      fail(rec, "header version",
           printf_text("%u, expected %u", unsigned(g->version), unsigned(kHeaderVersion)));
    // Only the first entry is read, so only one is checked. The element it points to is checked by
    // element().
    inside(rec, "root list", g->root, sizeof *g->root);
    if (!g->root[0]) fail(rec, "root list", "the root element is null");
    // A null list is a fault: a gauge without mouse areas still needs an EndOfList record.
    inside(rec, "mouse-area list", g->mouse_areas, sizeof(MouseArea));
    code(rec, "service callback", g->service, false);
    for (size_t i = 0; i < std::size(g->phase_routines); ++i)
      code(rec, printf_text("per-phase routine %zu", i + 1), g->phase_routines[i], true);
    Tree tree{g, rec, {}};
    element(tree, g->root[0]);
    mouse_areas(rec, g->mouse_areas);
  }

 private:
  // Checks rely on this not returning: the lines after a failed test go on to use the value it
  // rejected.
  [[noreturn]] static void fail(const std::string& record, const std::string& field,
                                const std::string& problem) {
    throw Fault{{record, field, problem}};
  }

  // [p, p + bytes) lies in one section of the module.
  void inside(const std::string& rec, const std::string& field, const void* p, size_t bytes) const {
    // Three messages for three cases: a null pointer, a start outside the module, and a start
    // inside with too little room after it.
    if (!p) fail(rec, field, "null");
    if (image_.contains(p, bytes)) return;
    if (!image_.contains(p, 1)) fail(rec, field, hex(p) + " is outside the module");
    fail(rec, field,
         printf_text("%s: its %zu bytes run past the end of the module's section", hex(p).c_str(),
                     bytes));
  }

  // A record left all zero in the loaded image was never filled in: a module runs no
  // constructors, so a record computed at run time stays as the loader left it.
  static void filled(const std::string& rec, const void* p, size_t bytes) {
    // Reads every byte, so the caller must have checked the range first.
    const auto* b = static_cast<const uint8_t*>(p);
    if (std::all_of(b, b + bytes, [](uint8_t c) { return c == 0; }))
      fail(rec, "record",
           "all zero where the module is loaded: the records were not constant-initialised. A "
           "module runs no constructors, so a record computed at run time is never filled in: "
           "declare the records constinit, built from the framework's constexpr constructors");
  }

  // Records the workbench writes into (bindings, image flags, the services pointer).
  void writable(const std::string& rec, const std::string& field, const void* p,
                size_t bytes) const {
    // Comes first so that a null or stray pointer is reported as such and not as read-only.
    inside(rec, field, p, bytes);
    if (!image_.is_writable(p, bytes))
      fail(rec, field, hex(p) + " is in a read-only section of the module");
  }

  template <typename Function>
  void code(const std::string& rec, const std::string& field, Function f, bool optional) const {
    auto p = reinterpret_cast<const void*>(f);
    // Optional excuses null only; an address outside the module's code still fails.
    if (!p && optional) return;
    if (!p) fail(rec, field, "null");
    if (!image_.is_code(p)) fail(rec, field, hex(p) + " is not code in the module");
  }

  // A NUL-terminated text of at most `max` characters.
  std::string text(const std::string& rec, const std::string& field, const char* s, size_t max,
                   bool printable) const {
    inside(rec, field, s, 1);
    std::string out;
    for (size_t i = 0;; ++i) {
      // Checked byte by byte because the length is unknown: a short text may end right at the
      // section's end.
      if (!image_.contains(s + i, 1))
        fail(rec, field,
             hex(s) + ": the text runs past the end of the module's section without a NUL");
      char c = s[i];
      if (c == 0) return out;
      // Tested after the NUL, so exactly `max` characters pass: with a max of 64, s[63] may be the
      // last character and s[64] must be the NUL.
      if (i == max) fail(rec, field, printf_text("no NUL within %zu characters", max));
      // Bytes from 0x80 up fail whether char is signed (they are negative, below 0x20) or unsigned
      // (above 0x7e).
      if (printable && (c < 0x20 || c > 0x7e))
        fail(rec, field,
             printf_text("character %zu is 0x%02x, not printable", i + 1, unsigned(uint8_t(c))));
      out += c;
    }
  }

  // The number of entries before the one for which `is_end` holds; at most `max`.
  template <typename T, typename End>
  size_t list_length(const std::string& rec, const std::string& field, const T* list, size_t max,
                     const char* end_name, End is_end) const {
    // Rejects a null list with its own message. A list that starts with its end entry is valid and
    // has length 0.
    inside(rec, field, list, sizeof(T));
    for (size_t i = 0;; ++i) {
      if (!image_.contains(list + i, sizeof(T)))
        fail(rec, field,
             printf_text("%s: no %s before the end of the module's section (%zu entries)",
                         hex(list).c_str(), end_name, i));
      if (is_end(list[i])) return i;
      // The end entry is not counted: with a max of 16, list[16] may still be the terminator, but
      // a 17th real entry fails.
      if (i == max) fail(rec, field, printf_text("no %s within %zu entries", end_name, max));
    }
  }

  // Checks an element, then its children in list order, depth first. If the root has children A
  // and B, and A has a child C, the numbers are root 1, A 2, C 3, B 4.
  void element(Tree& t, const ElementHeader* e) {
    const size_t number = t.numbers.size() + 1;
    // Also bounds the recursion, since each level adds an element to the map.
    if (number > kMaxElements)
      fail(t.gauge, "element tree", printf_text("more than %zu elements", kMaxElements));
    // Entered before the children are visited, so that a child list pointing back to this element
    // or to an ancestor is caught.
    t.numbers[e] = number;
    std::string rec = t.gauge + printf_text(", element %zu", number);
    // The size depends on the kind, which is itself in the record: the common header is checked
    // first, then, once the kind is known, the record's full size.
    writable(rec, "record", e, sizeof *e);
    filled(rec, e, sizeof *e);
    const auto kind = static_cast<uint32_t>(e->kind);
    const KindLayout* layout = kind_layout(e->kind);
    if (!layout) fail(rec, "kind", printf_text("%u is not an element kind", unsigned(kind)));
    // A layout of size 0 marks a kind that has a name but that the host does not support.
    if (!layout->size)
      fail(rec, "kind",
           printf_text("%u (%s) is an unsupported element kind", unsigned(kind),
                       layout->info->name));
    rec += printf_text(" (%s)", layout->info->name);
    writable(rec, "record", e, layout->size);
    if (e->gauge != t.header)
      fail(rec, "gauge", hex(e->gauge) + " is not the gauge's header " + hex(t.header));
    // The length is not needed; the call proves that the list ends. The list may be empty but not
    // null.
    list_length(rec, "failure list", e->failures, kMaxFailures, "end record (key 0)",
                [](const FailureRecord& f) { return f.key == 0; });
    kind_fields(rec, e, *layout);

    // Null means no children. Unlike the failure list, this list may be left out.
    if (!e->children) return;
    size_t n = list_length(rec, "child list", e->children, kMaxChildren, "null terminator",
                           [](const ElementHeader* c) { return !c; });
    for (size_t i = 0; i < n; ++i) {
      const ElementHeader* child = e->children[i];
      // Looked up before the recursion, which would otherwise follow a loop round until the
      // element limit and report the wrong fault.
      if (auto it = t.numbers.find(child); it != t.numbers.end())
        fail(rec, "child list",
             printf_text("entry %zu is element %zu again (a loop or a shared element)", i + 1,
                         it->second));
      element(t, child);
    }
  }

  // Checks the fields that only some kinds have; kNoField marks one that this kind lacks. The
  // offsets reach past the common header, so element() must have checked the full size before.
  void kind_fields(const std::string& rec, const ElementHeader* e, const KindLayout& l) const {
    if (l.rows != kNoField) {
      const auto rows = field<uint32_t>(e, l.rows);
      // The range comes before the multiplication below, so the table's size cannot overflow, and
      // a table without rows is refused.
      if (rows < 1 || rows > kMaxRows)
        fail(rec, "calibration rows",
             printf_text("%u, expected 1 to %u", unsigned(rows), unsigned(kMaxRows)));
      inside(rec, "calibration table", field<const void*>(e, l.table),
             rows * sizeof(NonlinearityPoint));
    }
    if (l.switch_mode != kNoField) {
      const auto mode = field<uint32_t>(e, l.switch_mode);
      if (mode != kSwitchModePictureNumber)
        fail(rec, "switch mode", printf_text("%u is an unsupported switch mode", unsigned(mode)));
    }
    if (l.picture_count != kNoField) {
      const uint32_t count = picture_count(e);
      // GaugeScene loads one bitmap for each picture counted, so this also limits how many it asks
      // for.
      if (count < 1 || count > kMaxPictures)
        fail(rec, "picture count",
             printf_text("%u, expected 1 to %u", unsigned(count), unsigned(kMaxPictures)));
    }
    // A slot may go without a callback.
    for (const SlotLayout& s : slots_of(e)) code(rec, s.info.callback, slot_callback(e, s), true);
    if (l.texture_scale != kNoField) {
      // The vertical scale is the float straight after the horizontal one.
      const std::pair<const char*, float> scales[] = {
          {"horizontal texture scale", field<float>(e, l.texture_scale)},
          {"vertical texture scale", field<float>(e, l.texture_scale + sizeof(float))}};
      // Written as a negated condition so that NaN fails along with infinity, zero and negative
      // scales.
      for (auto [name, scale] : scales)
        if (!(std::isfinite(scale) && scale > 0))
          fail(rec, name, printf_text("%g, expected a finite scale above 0", double(scale)));
    }
  }

  // The list is Parent areas holding Tooltips and Child areas, each Parent closed by an
  // EndParent (they may nest), then EndOfList.
  void mouse_areas(const std::string& gauge, const MouseArea* list) const {
    // For Parent, Child, Parent, Tooltip, EndParent, EndParent, EndOfList it runs 1, 1, 2, 2, 1,
    // 0, and the list is accepted because it ends at 0.
    int open = 0;  // Parents not yet ended
    for (size_t i = 0; i < kMaxAreas; ++i) {
      const MouseArea* a = list + i;
      std::string rec = gauge + printf_text(", mouse area %zu", i + 1);
      // Each record is tested before its kind is read, since only an EndOfList tells where the
      // list stops.
      if (!image_.contains(a, sizeof *a))
        fail(rec, "record",
             hex(a) + " is past the end of the module's section: the list has no EndOfList");
      // The null passed in comes back for an unknown kind, so the switch below sees known kinds
      // only.
      const char* kind = area_kind_name(a->kind, nullptr);
      if (!kind) fail(rec, "kind", printf_text("%u is not a mouse-area kind", unsigned(a->kind)));
      rec += printf_text(" (%s)", kind);
      switch (a->kind) {
        case MouseAreaKind::EndOfList:
          if (open)
            fail(rec, "kind", printf_text("the list ends with %d Parent area(s) not ended", open));
          return;
        case MouseAreaKind::Parent: ++open; break;
        case MouseAreaKind::EndParent:
          if (!open) fail(rec, "kind", "no Parent area to end");
          --open;
          break;
        case MouseAreaKind::Child:
          if (!open) fail(rec, "kind", "a Child area outside any Parent area");
          // Required here, unlike a slot's callback: a Child area without one is a fault.
          code(rec, "callback", a->target.callback, false);
          // A width or height of zero is accepted.
          if (a->box.width < 0 || a->box.height < 0)
            fail(rec, "box",
                 printf_text("%d x %d, a negative size", int(a->box.width), int(a->box.height)));
          break;
        case MouseAreaKind::Tooltip:
          if (!open) fail(rec, "kind", "a Tooltip outside any Parent area");
          // Not limited to printable characters, so a tooltip may hold line breaks or accented
          // letters.
          text(rec, "tooltip text", a->target.text, kMaxTooltipLength, false);
          // Null means a tooltip without arguments; a list that is given must end in a 0 word.
          if (a->argument)
            list_length(rec, "tooltip arguments", a->argument, kMaxTooltipArgs, "0 terminator",
                        [](uint32_t w) { return w == 0; });
          break;
      }
    }
    // Reached when none of the 256 records read is an EndOfList, so a list holds at most 255 areas
    // before its end.
    fail(gauge, "mouse-area list", printf_text("no EndOfList within %zu areas", kMaxAreas));
  }

  // A reference: the map must outlive the checker.
  const ImageMap& image_;
};

}  // namespace

// Gives the first fault in checking order: linkage, import table, then the gauges in table order.
// Only a Fault is caught; other exceptions pass through.
std::optional<RecordFault> find_record_fault(const ImageMap& image, const ModuleLinkage* linkage,
                                             const ModuleImports* imports) {
  Checker check(image);
  try {
    check.linkage(linkage);
    check.imports(imports);
    // Safe to run to the null entry because linkage() has proved that the table has one within its
    // bounds.
    for (size_t i = 0; linkage->gauges[i]; ++i) check.gauge(linkage->gauges[i], i + 1);
  } catch (const Fault& f) { return f.fault; }
  return std::nullopt;
}

// An empty string means no fault. Otherwise record, field and problem are joined: a first gauge
// with an empty name gives "gauge 1: name: empty".
std::string validate_module(const ImageMap& image, const ModuleLinkage* linkage,
                            const ModuleImports* imports) {
  const auto fault = find_record_fault(image, linkage, imports);
  return fault ? fault->record + ": " + fault->field + ": " + fault->problem : std::string();
}

}  // namespace host
