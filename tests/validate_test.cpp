// The record checks run on every module before anything of it is called: real modules, loaded
// and then broken in memory one fault at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <regex>
#include <span>
#include <vector>

#include "host/win32/validate.h"
#include "tests/support.h"

namespace {

using namespace gauge;

// Lies in the test executable, so outside any module.
uint8_t outside[64];
// Real executable code, but in the test executable. It shows that a callback must lie in the
// checked module's own code, since being executable somewhere in the process is not enough.
double GAUGE_CALL foreign_callback(Slider*) { return 0; }

// A module loaded as the workbench loads it, before any check.
struct Loaded {
  // Has to stay the first member: members are initialized in declaration order, and the three
  // below are all computed from this handle.
  HMODULE handle;
  host::ImageMap image;
  ModuleLinkage* linkage;
  ModuleImports* imports;

  // Does not fail by itself when the DLL cannot be loaded. The handle is then null, so a test
  // asserts it before it follows linkage or imports. A module that lacks one of the exports gives
  // a null pointer for it.
  explicit Loaded(const std::string& path)
      : handle(LoadLibraryA(path.c_str())),
        image(host::map_image(handle)),
        linkage(reinterpret_cast<ModuleLinkage*>(GetProcAddress(handle, "Linkage"))),
        imports(reinterpret_cast<ModuleImports*>(GetProcAddress(handle, "ImportTable"))) {}
  ~Loaded() { FreeLibrary(handle); }
  // A copy would free the same library handle a second time in its destructor.
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
};

// Undoes a case: every writable section of the module as it was.
class Restore {
 public:
  // Copies whole sections, because a case may write anywhere in the module's writable data, even
  // past the record it aims at. Read-only sections are left out: a case can point into them but
  // not write to them, and copying back would fault there.
  explicit Restore(const host::ImageMap& image) {
    for (const auto& s : image.sections)
      if (s.writable) saved_.push_back({s.begin, {bytes(s.begin), bytes(s.end)}});
  }
  // Writes through the raw addresses saved earlier, so the module must still be loaded. A Restore
  // therefore has to be destroyed before the Loaded whose image it was given.
  ~Restore() {
    for (const auto& [at, data] : saved_) std::memcpy(bytes(at), data.data(), data.size());
  }

 private:
  static uint8_t* bytes(uintptr_t a) { return reinterpret_cast<uint8_t*>(a); }
  // For each writable section, its start address and the bytes it held when the Restore was made.
  std::vector<std::pair<uintptr_t, std::vector<uint8_t>>> saved_;
};

// The records as a case reaches them, and the export pointers handed to the check.
struct Records {
  const host::ImageMap* image;
  // This pointer and the next are the case's own copies. A case may point them elsewhere to hand
  // the check a bad export, without changing the module or the following case.
  ModuleLinkage* linkage;
  ModuleImports* imports;

  // Read afresh through the gauge table on each call, so once a case has replaced gauges[0] this
  // returns the replacement.
  GaugeHeader* header() const { return linkage->gauges[0]; }
  // Element n (from 1) of the gauge's chain.
  template <typename T = ElementHeader>
  T* element(int n) const {
    // Follows the first child at each level, which reaches every element when they form a single
    // chain. For n = 3 the loop takes two steps: root, its child, then that child's child. An n of
    // 0 or one beyond the chain would run off it.
    ElementHeader* e = header()->root[0];
    while (--n) e = e->children[0];
    // The cast relies on the element's header standing at the start of the full record. Nothing
    // compares T with the element's kind, so the case must name the type that really is at that
    // place.
    return reinterpret_cast<T*>(e);
  }
  // Counts from 1 like the check's messages: area(3) is mouse_areas + 2. There is no bounds check.
  MouseArea* area(int n) const { return header()->mouse_areas + n - 1; }
  // Module memory of other kinds: writable data, and the end of the first code section.
  void* data() const { return linkage; }
  // The end is exclusive. The address itself is already past the code, while a little below it, as
  // in code_end() - 16, lies in the read-only section. The result is 0 if the image has no code
  // section.
  uintptr_t code_end() const {
    for (const auto& s : image->sections)
      if (s.code) return s.end;
    return 0;
  }
};

// Gives a data address the type of a callback field, so that a case can store it there. The result
// is meant to be inspected by the check, not called.
template <typename Function>
Function as_callback(void* p) {
  return reinterpret_cast<Function>(p);
}

// One fault and the message it must produce. An empty expectation marks a change that leaves the
// module valid, which pins down the accepted side of a limit.
struct Case {
  const char* fault;
  // A plain function pointer is enough because the lambdas in the tables capture nothing. Whatever
  // they need comes through Records, and they change either the module's memory or the pointers in
  // Records itself.
  void (*damage)(Records&);
  // The whole message: '@' stands for an address, '#' for a number, '*' for any text.
  const char* expect;
};

// Turns the expectation into a regular expression. Characters special to the syntax are escaped,
// so "(Slider)" becomes "\(Slider\)" and matches literally. '@' needs exactly eight lowercase hex
// digits after 0x, and '#' takes no sign, which is why a negative number is spelled out in the
// expectation.
bool matches(const std::string& message, const std::string& expect) {
  std::string pattern;
  for (char c : expect) {
    if (c == '@')
      pattern += "0x[0-9a-f]{8}";
    else if (c == '#')
      pattern += "[0-9]+";
    else if (c == '*')
      pattern += ".*";
    else if (std::strchr(R"(\^$.|?+()[]{})", c))
      pattern += std::string("\\") + c;
    else
      pattern += c;
  }
  // The match covers the whole message, so extra text before or after is a failure, and an empty
  // expectation accepts nothing but an empty message.
  return std::regex_match(message, std::regex(pattern));
}

// Loads the module once and runs all cases on that one copy. Each case is undone before the next,
// so their order does not matter and each message comes from a single fault.
void check_faults(const std::string& path, std::span<const Case> cases) {
  Loaded m(path);
  ASSERT_TRUE(m.handle) << path;
  // The undamaged module has to pass first, otherwise a case could be reporting a fault that was
  // there from the start.
  ASSERT_EQ(host::validate_module(m.image, m.linkage, m.imports), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Declared outside the block below so that the text outlives the restoring of the module and
    // can be compared afterwards.
    std::string message;
    {
      // Must come before the damage, since it saves the state to return to. The end of the block
      // puts that state back.
      Restore restore(m.image);
      // Built anew for each case from the original export pointers, so a pointer swapped by one
      // case is gone in the next.
      Records r{&m.image, m.linkage, m.imports};
      c.damage(r);
      // Takes the pointers from r and not from m, because some cases replace the pointer instead
      // of the record behind it.
      message = host::validate_module(m.image, r.linkage, r.imports);
    }
    // An EXPECT rather than an ASSERT, so one wrong message does not keep the remaining cases from
    // running.
    EXPECT_TRUE(matches(message, c.expect)) << "message: " << message << "\nexpected: " << c.expect;
  }
  EXPECT_EQ(host::validate_module(m.image, m.linkage, m.imports), "") << "a case was not undone";
}

// The throttle's chain: 1 housing (StaticImage), 2 to 5 the levers (Sliders). Its mouse areas:
// 1 Parent, 2 Tooltip, 3 to 6 Child, 7 EndParent, 8 EndOfList.
// clang-format off
const Case kThrottleCases[] = {
    // Linkage and ImportTable
    {"Linkage outside the module", [](Records& r) { r.linkage = reinterpret_cast<ModuleLinkage*>(outside); },
     "Linkage: record: @ is outside the module"},
    {"wrong module id", [](Records& r) { r.linkage->module_id = 0x14; },
     "Linkage: module id: 0x14, expected 0x13"},
    {"wrong module version", [](Records& r) { r.linkage->version = 0x700; },
     "Linkage: module version: 0x700, expected 0x800"},
    {"init routine in data", [](Records& r) { r.linkage->init = as_callback<ModuleRoutine>(r.data()); },
     "Linkage: init routine: @ is not code in the module"},
    {"gauge table without a gauge", [](Records& r) { r.linkage->gauges[0] = nullptr; },
     "Linkage: gauge table: empty, the module has no gauge"},
    {"gauge table without terminator",
     [](Records& r) {
       // Gauges up to the end of the section or past the limit, whichever comes first.
       GaugeHeader** table = r.linkage->gauges;
       // Starts at 1 and repeats the valid first gauge, so the missing terminator is the sole
       // fault in the entries. The loop writes at most 19 entries and stops earlier where the
       // writable section ends. Which of the two comes first depends on the module's layout, hence
       // the open ends of the expected message.
       for (int i = 1; i < 20 && r.image->is_writable(table + i, sizeof *table); ++i) table[i] = table[0];
     },
     "Linkage: gauge table: *no null terminator*"},
    {"gauge outside the module",
     [](Records& r) { r.linkage->gauges[0] = reinterpret_cast<GaugeHeader*>(outside); },
     "Linkage: gauge table entry 1: @ is outside the module"},
    {"ImportTable read-only",
     [](Records& r) { r.imports = reinterpret_cast<ModuleImports*>(r.code_end() - 16); },
     "ImportTable: record: @ is in a read-only section of the module"},
    {"ImportTable first id", [](Records& r) { r.imports->panel.id = 0; },
     "ImportTable: first entry: id 0x0, expected 0xf"},
    {"ImportTable without end", [](Records& r) { r.imports->end.id = kImportPanelServices; },
     "ImportTable: end entry: id 0xf, pointer 0x00000000, expected all zero"},
    {"ImportTable end with a pointer",
     [](Records& r) { r.imports->end.services = reinterpret_cast<PanelServices*>(r.data()); },
     "ImportTable: end entry: id 0x0, pointer @, expected all zero"},
    // GaugeHeader
    {"wrong header version", [](Records& r) { r.header()->version = 799; },
     "gauge ZB_Quen_Throt: header version: 799, expected 800"},
    {"name outside", [](Records& r) { r.header()->name = reinterpret_cast<char*>(outside); },
     "gauge 1: name: @ is outside the module"},
    {"name without NUL",
     [](Records& r) {
       // The header's reserved bytes serve as scratch memory: a name has to lie inside the module
       // to get past the address check. As the name is what is broken, the message identifies the
       // gauge by its number instead.
       auto* text = r.header()->reserved3;
       std::memset(text, 'A', sizeof r.header()->reserved3);
       r.header()->name = reinterpret_cast<char*>(text);
     },
     "gauge 1: name: no NUL within 64 characters"},
    {"name of 65 characters",
     [](Records& r) {
       auto* text = r.header()->reserved3;
       // Fills text[0] to text[64], with the NUL at text[65]: one character more than the limit
       // allows.
       std::memset(text, 'A', 65);
       text[65] = 0;
       r.header()->name = reinterpret_cast<char*>(text);
     },
     "gauge 1: name: no NUL within 64 characters"},
    {"name of 64 characters is sound",
     [](Records& r) {
       auto* text = r.header()->reserved3;
       std::memset(text, 'A', 64);
       // The longest name accepted: characters at text[0] to text[63] and the NUL right after
       // them, so the check has to look at a 65th byte before it gives up.
       text[64] = 0;
       r.header()->name = reinterpret_cast<char*>(text);
     },
     ""},
    {"name not printable",
     [](Records& r) {
       // The four bytes are 'Z', 'B', the bell character 0x07 and the NUL. The message counts
       // characters from 1, so the bell is character 3.
       std::memcpy(r.header()->reserved3, "ZB\a", 4);
       r.header()->name = reinterpret_cast<char*>(r.header()->reserved3);
     },
     "gauge 1: name: character 3 is 0x07, not printable"},
    {"name with DEL",
     [](Records& r) {
       // 0x7f comes directly after the last printable ASCII character, 0x7e, so this tests the
       // upper edge of the range as the case before tests below its lower one.
       std::memcpy(r.header()->reserved3, "ZB\x7f", 4);
       r.header()->name = reinterpret_cast<char*>(r.header()->reserved3);
     },
     "gauge 1: name: character 3 is 0x7f, not printable"},
    {"root list outside", [](Records& r) { r.header()->root = reinterpret_cast<ElementHeader**>(outside); },
     "gauge ZB_Quen_Throt: root list: @ is outside the module"},
    {"root element null", [](Records& r) { r.header()->root[0] = nullptr; },
     "gauge ZB_Quen_Throt: root list: the root element is null"},
    {"mouse-area list null", [](Records& r) { r.header()->mouse_areas = nullptr; },
     "gauge ZB_Quen_Throt: mouse-area list: null"},
    {"service callback in data",
     [](Records& r) { r.header()->service = as_callback<GaugeServiceCallback>(r.data()); },
     "gauge ZB_Quen_Throt: service callback: @ is not code in the module"},
    {"per-phase routine in data", [](Records& r) { r.header()->phase_routines[0] = r.data(); },
     "gauge ZB_Quen_Throt: per-phase routine 1: @ is not code in the module"},
    {"per-phase routine outside the module", [](Records& r) { r.header()->phase_routines[6] = outside; },
     "gauge ZB_Quen_Throt: per-phase routine 7: @ is not code in the module"},
    {"per-phase routine past the module's code",
     [](Records& r) { r.header()->phase_routines[3] = reinterpret_cast<void*>(r.code_end()); },
     "gauge ZB_Quen_Throt: per-phase routine 4: @ is not code in the module"},
    {"per-phase routine in code is sound",
     [](Records& r) { r.header()->phase_routines[2] = reinterpret_cast<void*>(r.header()->service); },
     ""},
    // Element tree
    {"element in code",
     [](Records& r) { r.header()->root[0] = reinterpret_cast<ElementHeader*>(r.code_end() - 96); },
     "gauge ZB_Quen_Throt, element 1: record: @ is in a read-only section of the module"},
    {"element kind String", [](Records& r) { r.element(3)->kind = ElementKind::String; },
     "gauge ZB_Quen_Throt, element 3: kind: 2 (String) is an unsupported element kind"},
    {"element kind 99", [](Records& r) { r.element(3)->kind = ElementKind(99); },
     "gauge ZB_Quen_Throt, element 3: kind: 99 is not an element kind"},
    {"slider read as an icon", [](Records& r) { r.element(3)->kind = ElementKind::Icon; },
     "gauge ZB_Quen_Throt, element 3 (Icon): switch mode: 0 is an unsupported switch mode"},
    {"failure list null", [](Records& r) { r.element(2)->failures = nullptr; },
     "gauge ZB_Quen_Throt, element 2 (Slider): failure list: null"},
    {"gauge back-pointer wrong", [](Records& r) { r.element(4)->gauge = nullptr; },
     "gauge ZB_Quen_Throt, element 4 (Slider): gauge: 0x00000000 is not the gauge's header @"},
    {"gauge back-pointer to other data",
     [](Records& r) { r.element(3)->gauge = reinterpret_cast<GaugeHeader*>(r.data()); },
     "gauge ZB_Quen_Throt, element 3 (Slider): gauge: @ is not the gauge's header @"},
    {"child list outside",
     [](Records& r) { r.element(1)->children = reinterpret_cast<ElementHeader**>(outside); },
     "gauge ZB_Quen_Throt, element 1 (StaticImage): child list: @ is outside the module"},
    {"child outside",
     [](Records& r) { r.element(1)->children[0] = reinterpret_cast<ElementHeader*>(outside); },
     "gauge ZB_Quen_Throt, element 2: record: @ is outside the module"},
    {"chain looping back to the root",
     [](Records& r) {
       auto* last = r.element<Slider>(5);
       // The list needs a place inside the module as well, so the last slider's reserved bytes
       // hold it. Its first entry leads back to element 1, and a walk that did not remember the
       // elements it had visited would go round for ever.
       auto* list = reinterpret_cast<ElementHeader**>(last->reserved2);
       list[0] = r.element(1);
       last->header.children = list;
     },
     "gauge ZB_Quen_Throt, element 5 (Slider): child list: entry 1 is element 1 again (a loop or a shared element)"},
    {"element shared by two parents",
     [](Records& r) { r.element(5)->children = r.element(2)->children; },
     "gauge ZB_Quen_Throt, element 5 (Slider): child list: entry 1 is element 3 again (a loop or a shared element)"},
    {"slider callback in data",
     [](Records& r) { r.element<Slider>(3)->vertical_callback = as_callback<SliderCallback>(r.data()); },
     "gauge ZB_Quen_Throt, element 3 (Slider): vertical callback: @ is not code in the module"},
    {"slider callback in another module",
     [](Records& r) { r.element<Slider>(2)->horizontal_callback = foreign_callback; },
     "gauge ZB_Quen_Throt, element 2 (Slider): horizontal callback: @ is not code in the module"},
    // Mouse areas
    {"child area callback in data",
     [](Records& r) { r.area(3)->target.callback = as_callback<MouseCallback>(r.data()); },
     "gauge ZB_Quen_Throt, mouse area 3 (Child): callback: @ is not code in the module"},
    {"child area box negative", [](Records& r) { r.area(4)->box.width = -1; },
     "gauge ZB_Quen_Throt, mouse area 4 (Child): box: -1 x #, a negative size"},
    {"child area box of negative height", [](Records& r) { r.area(5)->box.height = -3; },
     "gauge ZB_Quen_Throt, mouse area 5 (Child): box: # x -3, a negative size"},
    {"mouse-area kind 5", [](Records& r) { r.area(5)->kind = MouseAreaKind(5); },
     "gauge ZB_Quen_Throt, mouse area 5: kind: 5 is not a mouse-area kind"},
    {"child area before any parent", [](Records& r) { r.area(1)->kind = MouseAreaKind::Child; },
     "gauge ZB_Quen_Throt, mouse area 1 (Child): kind: a Child area outside any Parent area"},
    {"list ends inside its parent", [](Records& r) { r.area(7)->kind = MouseAreaKind::EndOfList; },
     "gauge ZB_Quen_Throt, mouse area 7 (EndOfList): kind: the list ends with 1 Parent area(s) not ended"},
    {"EndParent without parent", [](Records& r) { r.area(8)->kind = MouseAreaKind::EndParent; },
     "gauge ZB_Quen_Throt, mouse area 8 (EndParent): kind: no Parent area to end"},
    // Areas 1 to 8 stay sound, so the fault is found where the list runs on into other records.
    {"list without EndOfList", [](Records& r) { *r.area(7) = *r.area(8) = *r.area(3); },
     "gauge ZB_Quen_Throt, mouse area *"},
    {"nested parents are sound",
     [](Records& r) {
       // Areas 3 and 6 become an inner pair around 4 and 5. The depth goes 1 at area 1, 2 at area
       // 3, back to 1 at area 6 and 0 at area 7, so the list ends balanced at area 8.
       r.area(3)->kind = MouseAreaKind::Parent;
       r.area(6)->kind = MouseAreaKind::EndParent;
     },
     ""},
    {"tooltip text outside", [](Records& r) { r.area(2)->target.text = reinterpret_cast<char*>(outside); },
     "gauge ZB_Quen_Throt, mouse area 2 (Tooltip): tooltip text: @ is outside the module"},
    {"tooltip arguments without terminator",
     [](Records& r) {
       auto* words = r.header()->reserved3;
       // With every byte 0xff no 32-bit word is 0, so a search of 16 entries, 64 bytes, finds no
       // terminator.
       std::memset(words, 0xff, sizeof r.header()->reserved3);
       r.area(2)->argument = reinterpret_cast<uint32_t*>(words);
     },
     "gauge ZB_Quen_Throt, mouse area 2 (Tooltip): tooltip arguments: no 0 terminator within 16 entries"},
};
// clang-format on

// The test module "kinds": 1 face (StaticImage), 2 Needle, 3 Slider, 4 Icon, 5 Sprite.
// clang-format off
const Case kKindsCases[] = {
    {"needle table null", [](Records& r) { r.element<Needle>(2)->table = nullptr; },
     "gauge kinds, element 2 (Needle): calibration table: null"},
    {"needle without rows", [](Records& r) { r.element<Needle>(2)->rows = 0; },
     "gauge kinds, element 2 (Needle): calibration rows: 0, expected 1 to 64"},
    {"needle with too many rows", [](Records& r) { r.element<Needle>(2)->rows = 65; },
     "gauge kinds, element 2 (Needle): calibration rows: 65, expected 1 to 64"},
    {"needle table running out of its section",
     [](Records& r) {
       auto* n = r.element<Needle>(2);
       // Leaves room for exactly one point before the section ends. Two rows take 48 bytes, 24
       // each: the first row fits, and the second would lie wholly past the end. Checking the
       // start address alone would miss this.
       n->table = reinterpret_cast<NonlinearityPoint*>(r.code_end() - sizeof(NonlinearityPoint));
       n->rows = 2;
     },
     "gauge kinds, element 2 (Needle): calibration table: @: its 48 bytes run past the end of the module's section"},
    {"needle callback in data",
     [](Records& r) { r.element<Needle>(2)->callback = as_callback<NeedleCallback>(r.data()); },
     "gauge kinds, element 2 (Needle): value callback: @ is not code in the module"},
    {"icon switch mode", [](Records& r) { r.element<Icon>(4)->switch_mode = 2; },
     "gauge kinds, element 4 (Icon): switch mode: 2 is an unsupported switch mode"},
    {"icon without pictures", [](Records& r) { r.element<Icon>(4)->picture_count = 0; },
     "gauge kinds, element 4 (Icon): picture count: 0, expected 1 to 64"},
    {"icon callback outside",
     [](Records& r) { r.element<Icon>(4)->callback = as_callback<IconCallback>(outside); },
     "gauge kinds, element 4 (Icon): value callback: @ is not code in the module"},
    {"sprite rotation callback in data",
     [](Records& r) { r.element<Sprite>(5)->rotation_callback = as_callback<SpriteCallback>(r.data()); },
     "gauge kinds, element 5 (Sprite): rotation callback: @ is not code in the module"},
    {"sprite texture scale 0", [](Records& r) { r.element<Sprite>(5)->texture_scale_x = 0; },
     "gauge kinds, element 5 (Sprite): horizontal texture scale: 0, expected a finite scale above 0"},
    {"sprite texture scale NaN",
     [](Records& r) { r.element<Sprite>(5)->texture_scale_y = std::numeric_limits<float>::quiet_NaN(); },
     "gauge kinds, element 5 (Sprite): vertical texture scale: *nan, expected a finite scale above 0"},
    {"sprite texture scale infinite",
     [](Records& r) { r.element<Sprite>(5)->texture_scale_y = std::numeric_limits<float>::infinity(); },
     "gauge kinds, element 5 (Sprite): vertical texture scale: inf, expected a finite scale above 0"},
};
// clang-format on

TEST(ValidateModule, FindsEachFaultOfTheThrottle) {
  check_faults(test::gauge_path("ZB_Quen_Throt"), kThrottleCases);
}

// Covers the fields of Needle, Icon and Sprite, which do not occur in the throttle's chain.
TEST(ValidateModule, FindsEachFaultOfEveryElementKind) {
  check_faults(test::test_gauge_path("kinds"), kKindsCases);
}

// Tests the address questions by themselves, since the record checks rest on them: whether an
// address is in the module, in its code, or in its writable data.
TEST(ValidateModule, ImageMapKnowsSectionsAndTheirUse) {
  Loaded m(test::gauge_path("ZB_Quen_Throt"));
  ASSERT_TRUE(m.handle);
  const auto& image = m.image;
  const GaugeHeader* g = m.linkage->gauges[0];
  EXPECT_TRUE(image.is_code(reinterpret_cast<const void*>(g->service)));
  EXPECT_TRUE(image.is_writable(m.linkage, sizeof *m.linkage));
  // Together with the line above: data in the module must not pass as code.
  EXPECT_FALSE(image.is_code(m.linkage));
  EXPECT_FALSE(image.is_writable(g->name, 1));  // a string literal, in read-only data
  // The same address that was just refused as writable still counts as part of the module, so the
  // two questions are separate.
  EXPECT_TRUE(image.contains(g->name, 1));
  EXPECT_FALSE(image.contains(m.handle, 1));  // the headers hold no record
  EXPECT_FALSE(image.contains(outside, 1));
  // A load that failed gives a null handle, and Loaded maps it before a test can look at the
  // handle. The result must be an empty image, not a read through null.
  EXPECT_TRUE(host::map_image(nullptr).sections.empty());
}

// The loader refuses a DLL without the exports; what reaches the check from such a DLL is
// refused too, without a crash.
TEST(ValidateModule, RefusesWhatIsNotAGaugeModule) {
  Loaded sound(test::build_dir() + "\\sound\\GaugeSound.dll");
  ASSERT_TRUE(sound.handle);
  // GetProcAddress returns null for a name that the DLL does not export.
  EXPECT_EQ(sound.linkage, nullptr);
  // An address inside the DLL whose bytes are instructions, read as if they were a Linkage record.
  // This gets past a null or outside test and leaves the refusal to the later checks.
  auto* code =
      reinterpret_cast<const ModuleLinkage*>(GetProcAddress(sound.handle, "GaugePlaySound"));
  ASSERT_TRUE(sound.image.is_code(code));
  // Both pointers are null, and the message names Linkage, so that record is checked before
  // ImportTable.
  EXPECT_EQ(host::validate_module(sound.image, nullptr, nullptr), "Linkage: record: null");
  // Only the record's name is fixed here; which part of it is refused is left open.
  EXPECT_TRUE(matches(host::validate_module(sound.image, code, nullptr), "Linkage: *"));

  // A gauge module's records are outside another module's image.
  Loaded throttle(test::gauge_path("ZB_Quen_Throt"));
  // Both modules are loaded at this point, so the records are readable and valid in themselves.
  // They are refused because they belong to a module other than the one whose image is given.
  EXPECT_TRUE(matches(host::validate_module(sound.image, throttle.linkage, throttle.imports),
                      "Linkage: record: @ is outside the module"));
}

}  // namespace
