// The module check's groups that run nothing of a module: the file, its records and its
// pictures. Fixture modules with one planted fault each; every shipped module; and the faults
// without a fixture of their own planted in a loaded module's memory, which the groups then
// meet when they load the same module.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "host/core/pe_headers.h"
#include "host/win32/check/check.h"
#include "tests/support.h"

namespace {

using namespace host::check;
using gauge::ElementHeader;

std::string findings(const Group& g) {
  std::string s = g.name + ": " + g.reason;
  for (const auto& f : g.findings)
    s += std::string("\n  ") + (f.verdict == Verdict::Fail ? "FAIL " : "WARN ") + f.where + ": " +
         f.what;
  return s;
}

// The findings of a group, each "FAIL where: what" or "WARN ...", one apiece.
std::vector<std::string> lines(const Group& g) {
  std::vector<std::string> out;
  for (const auto& f : g.findings)
    out.push_back((f.verdict == Verdict::Fail ? "FAIL " : "WARN ") + f.where + ": " + f.what);
  return out;
}

// The three groups as the check runs them: the pictures only after records that pass.
struct Static {
  Group file, records, pictures;
};
Static check_static(const std::string& path) {
  Static s{check_file(path), check_records(path), {"pictures"}};
  if (s.records.verdict == Verdict::Fail)
    s.pictures.not_run("not run: the records must pass first");
  else
    s.pictures = check_pictures(path);
  return s;
}

// While it lives, the folder of the stand-in runtime DLL is on the search path.
class RuntimeOnPath {
 public:
  RuntimeOnPath() {
    char path[32768];
    const DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
    saved_.assign(path, n < sizeof path ? n : 0);
    SetEnvironmentVariableA("PATH",
                            (test::build_dir() + "\\test-gauges\\runtime;" + saved_).c_str());
  }
  ~RuntimeOnPath() { SetEnvironmentVariableA("PATH", saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(CheckStatic, EachFixtureFailsTheOneGroupOfItsFault) {
  struct Fixture {
    const char* module;
    Verdict file, records, pictures;
    const char* where;  // the one finding of the group that fails
    const char* what;   // begins with this
  };
  using enum Verdict;
  const Fixture fixtures[] = {
      {"check_runtime_import", Fail, Pass, Pass, "import libwinpthread-1.dll",
       "imports libwinpthread-1.dll, a toolchain runtime DLL: the module will not load on a plain "
       "Windows machine (link the runtime statically)"},
      {"check_phase_outside", Pass, Fail, NotRun, "gauge check_phase_outside: per-phase routine 1",
       "0x00000010 is not code in the module"},
      {"check_no_mask", Pass, Pass, Fail,
       "gauge check_no_mask, element 2 (Sprite): mask (bitmap 0x1403)",
       "no such bitmap in the module"},
  };
  RuntimeOnPath runtime;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.module);
    const Static s = check_static(test::test_gauge_path(f.module));
    EXPECT_EQ(s.file.verdict, f.file) << findings(s.file);
    EXPECT_EQ(s.records.verdict, f.records) << findings(s.records);
    EXPECT_EQ(s.pictures.verdict, f.pictures) << findings(s.pictures);
    for (const Group* g : {&s.file, &s.records, &s.pictures}) {
      if (g->verdict != Fail) continue;
      ASSERT_EQ(g->findings.size(), 1u) << findings(*g);
      EXPECT_EQ(g->findings[0].where, f.where);
      EXPECT_TRUE(g->findings[0].what.starts_with(f.what)) << g->findings[0].what;
    }
  }
  // Run alone, the pictures group meets the records' fault as it loads the module.
  EXPECT_EQ(lines(check_pictures(test::test_gauge_path("check_phase_outside"))),
            std::vector<std::string>{
                "FAIL module: not loaded: gauge check_phase_outside: per-phase routine 1: "
                "0x00000010 is not code in the module"});
  // The faulty module's mouse callbacks misbehave; it has no bitmap at all.
  EXPECT_EQ(lines(check_pictures(test::test_gauge_path("faulty"))),
            std::vector<std::string>{"FAIL gauge faulty, element 1 (StaticImage): bitmap 0x100: no "
                                     "such bitmap in the module (it holds no bitmap)"});
}

// What a gauge author gets wrong, told with what to do: calibration rows out of their place
// and points that turn back (warnings), records built at run time and so left zero (a failure
// that stops the check), art flattened onto black (a warning). Each fixture shows its one.
TEST(CheckStatic, AnAuthorsMistakesAreToldWithWhatToDo) {
  struct Fixture {
    const char* module;
    const char* group;
    Verdict verdict;
    const char* where;
    const char* what;  // begins with this
    const char* advice;
  };
  using enum Verdict;
  const Fixture fixtures[] = {
      {"check_rows_order", "records", Warn,
       "gauge check_rows_order, element 2 (Needle): calibration table",
       "the values do not run one way: they rise again from row 3 to row 4 (values -10 to 80)",
       "write the rows in order of value"},
      {"check_rows_turn", "records", Warn,
       "gauge check_rows_turn, element 2 (Needle): calibration table",
       "the points do not turn one way about the pivot: the needle turns clockwise from row 1 to "
       "row 2 (values -20 to 0) but anticlockwise from row 2 to row 3 (values 0 to 80)",
       "add rows between them"},
      {"check_not_constinit", "records", Fail, "gauge 1: record",
       "all zero where the module is loaded: the records were not constant-initialised",
       "declare the records constinit"},
      {"check_halo", "pictures", Warn, "gauge check_halo, element 2 (Needle): bitmap 0x1200",
       "its anti-aliased edges were flattened onto black: ",
       "ID=FILE:onto=RRGGBB in gauge_module()"},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.module);
    const Static s = check_static(test::test_gauge_path(f.module));
    for (const Group* g : {&s.file, &s.records, &s.pictures}) {
      if (g->name != f.group) {
        EXPECT_TRUE(g->verdict == Pass || (f.verdict == Fail && g->verdict == NotRun))
            << findings(*g);
        continue;
      }
      EXPECT_EQ(g->verdict, f.verdict) << findings(*g);
      ASSERT_EQ(g->findings.size(), 1u) << findings(*g);
      EXPECT_EQ(g->findings[0].where, f.where);
      EXPECT_TRUE(g->findings[0].what.starts_with(f.what)) << g->findings[0].what;
      EXPECT_NE(g->findings[0].what.find(f.advice), std::string::npos) << g->findings[0].what;
    }
  }
}

// Without the runtime DLL on the search path the module does not load: the records group says
// so with the loader's error, and the file group still reads the file.
TEST(CheckStatic, AModuleTheLoaderRefusesFailsItsRecords) {
  const std::string path = test::test_gauge_path("check_runtime_import");
  const Group records = check_records(path);
  ASSERT_EQ(records.verdict, Verdict::Fail) << findings(records);
  EXPECT_EQ(records.findings[0].where, "loading");
  EXPECT_TRUE(
      records.findings[0].what.starts_with("not a loadable 32-bit Windows DLL (error 126: "))
      << records.findings[0].what;
  EXPECT_EQ(check_file(path).findings.size(), 1u);

  const Group missing = check_file(test::build_dir() + "\\no-such.gau");
  EXPECT_EQ(missing.verdict, Verdict::Fail);
  EXPECT_EQ(findings(missing), "file: file: no such file\n  FAIL file: no such file");
}

TEST(CheckStatic, EveryShippedModulePassesWithoutAFinding) {
  for (const auto& name : test::shipped_modules()) {
    SCOPED_TRACE(name);
    const Static s = check_static(test::gauge_path(name));
    for (const Group* g : {&s.file, &s.records, &s.pictures}) {
      EXPECT_EQ(g->verdict, Verdict::Pass) << findings(*g);
      EXPECT_TRUE(g->findings.empty()) << findings(*g);
    }
    if (name == "ZB_Quen_Throt") {
      EXPECT_EQ(s.file.reason,
                "32-bit Windows DLL; exports Linkage and ImportTable; imports KERNEL32.dll; "
                "version 1.0");
      EXPECT_EQ(s.records.reason, "1 gauge (ZB_Quen_Throt): 5 elements, 4 mouse areas");
    }
    if (name == "ZB_Quen_Att") {
      EXPECT_EQ(s.pictures.reason,
                "3 bitmaps decode; 1 sprite mask with a window; every element within its "
                "background (294 x 315)");
    }
  }
}

// The bytes of a file.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every occurrence of `from` in `bytes` replaced by `to`, of the same length; false when none.
bool replace(std::string& bytes, const std::string& from, const std::string& to) {
  bool found = false;
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    bytes.replace(at, to.size(), to);
    found = true;
  }
  return found;
}

// Faults of the file alone, each planted in a copy of the kinds module: the file group finds
// each from the file's bytes.
TEST(CheckStatic, TheFileGroupReadsEachFaultFromTheFile) {
  const std::string original = file_bytes(test::test_gauge_path("kinds"));
  ASSERT_FALSE(original.empty());
  // The Linkage record's bytes, as the file holds them, to find it by.
  core::ModuleFile module;
  const std::span bytes(reinterpret_cast<const uint8_t*>(original.data()), original.size());
  ASSERT_EQ(core::read_module_file(bytes, module), "");
  const auto at = std::find_if(module.exports.begin(), module.exports.end(),
                               [](const auto& e) { return e.name == "Linkage"; });
  ASSERT_NE(at, module.exports.end());
  const auto record = module.read(at->rva, sizeof(gauge::ModuleLinkage));
  const std::string linkage(record->begin(), record->end());

  using Patch = std::function<bool(std::string&)>;
  auto swap = [](std::string from, std::string to) -> Patch {
    return [=](std::string& b) { return replace(b, from, to); };
  };
  struct Case {
    const char* fault;
    Patch patch;
    std::vector<std::string> expect;
  };
  const Case cases[] = {
      {"Linkage exported under another case",
       swap(std::string("Linkage", 8), "LINKAGE"),
       {"FAIL export Linkage: not exported by that name, which the simulator looks up: it exports "
        "LINKAGE instead (export it undecorated, e.g. with extern \"C\" and a .def file)"}},
      {"ImportTable not exported",
       swap(std::string("ImportTable", 12), "ImportTablX"),
       {"FAIL export ImportTable: not exported by that name, which the simulator looks up: its "
        "exports are ImportTablX, Linkage"}},
      {"another module id",
       [&](std::string& b) { return replace(b, linkage, "\x14" + linkage.substr(1)); },
       {"FAIL Linkage: module id: 0x14, expected 0x13: the simulator does not load it"}},
      {"another module version",
       [&](std::string& b) {
         std::string other = linkage;
         other[offsetof(gauge::ModuleLinkage, version) + 1] = 0x09;
         return replace(b, linkage, other);
       },
       {"FAIL Linkage: module version: 0x900, expected 0x800: the simulator does not load it"}},
      {"a DLL that is not the system's",
       swap("KERNEL32.dll", "KERNEL33.dll"),
       {"WARN import KERNEL33.dll: imports KERNEL33.dll, which is not a Windows system DLL: the "
        "module loads only where it is installed beside the simulator"}},
      // An API set (api-ms-win-...) leads to a DLL of the system, in any case of its name.
      {"an API set of the system", swap("KERNEL32.dll", "API-MS-WIN-c"), {}},
      {"a Visual C++ runtime",
       swap("KERNEL32.dll", "MSVCP140.dll"),
       {"FAIL import MSVCP140.dll: imports MSVCP140.dll, a toolchain runtime DLL: the module will "
        "not load on a plain Windows machine (link the runtime statically)"}},
      {"an old Visual C runtime",
       swap("KERNEL32.dll", "msvcr120.dll"),
       {"FAIL import msvcr120.dll: imports msvcr120.dll, a toolchain runtime DLL: the module will "
        "not load on a plain Windows machine (link the runtime statically)"}},
      {"a function the system DLL lacks",
       swap("LoadLibraryA", "LoadLibraryQ"),
       {"FAIL import KERNEL32.dll: imports LoadLibraryQ from KERNEL32.dll, which has no such "
        "function: Windows refuses to load the module"}},
      {"a damaged version resource",
       swap(std::string("V\0S\0_\0V", 7), std::string("X\0S\0_\0V", 7)),
       {"WARN version resource: damaged: it does not begin with a VS_VERSION_INFO block"}},
  };
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  const std::string copy = std::string(folder) + "check_static_kinds.gau";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    std::string damaged = original;
    ASSERT_TRUE(c.patch(damaged));
    std::ofstream(copy, std::ios::binary).write(damaged.data(), std::streamsize(damaged.size()));
    EXPECT_EQ(lines(check_file(copy)), c.expect);
  }
  DeleteFileA(copy.c_str());

  // A DLL that is no gauge module, without a version resource: the stand-in runtime.
  EXPECT_EQ(lines(check_file(test::build_dir() + "\\test-gauges\\runtime\\libwinpthread-1.dll")),
            (std::vector<std::string>{
                "FAIL export Linkage: not exported by that name, which the simulator looks up: "
                "its exports are standin_runtime_call",
                "FAIL export ImportTable: not exported by that name, which the simulator looks "
                "up: its exports are standin_runtime_call",
                "WARN version resource: none: the simulator loads the module all the same, but "
                "its file properties show no version (add a VERSIONINFO resource)"}));
}

// A field of a loaded module's records set to another value while it lives.
template <typename T>
class Planted {
 public:
  Planted(T& field, T value) : field_(field), saved_(field) { field = value; }
  ~Planted() { field_ = saved_; }
  Planted(const Planted&) = delete;
  Planted& operator=(const Planted&) = delete;

 private:
  T& field_;
  T saved_;
};

// The kinds module held loaded, so that the groups load this same image: its elements in
// drawing order are the face, the needle, the slider, the icon and the sprite.
class KindsInMemory : public testing::Test {
 protected:
  void SetUp() override {
    handle = LoadLibraryA(path.c_str());
    ASSERT_TRUE(handle);
    auto* linkage = reinterpret_cast<gauge::ModuleLinkage*>(GetProcAddress(handle, "Linkage"));
    ElementHeader* e = linkage->gauges[0]->root[0];
    for (ElementHeader** slot : {&face, &needle, &slider, &icon, &sprite}) {
      *slot = e;
      e = e->children ? e->children[0] : nullptr;
    }
  }
  void TearDown() override { FreeLibrary(handle); }

  template <typename Record>
  static Record& as(ElementHeader* e) {
    return *reinterpret_cast<Record*>(e);
  }

  const std::string path = test::test_gauge_path("kinds");
  HMODULE handle = nullptr;
  ElementHeader *face, *needle, *slider, *icon, *sprite;
};

// Calibration rows that the drawing cannot use: each fails the records, the others pass.
TEST_F(KindsInMemory, CalibrationRowsThatPlaceNoNeedleFailTheRecords) {
  gauge::NonlinearityPoint* rows = as<gauge::Needle>(needle).table;
  {
    Planted value(rows[1].value, double(NAN));
    Planted infinite(rows[2].value, double(INFINITY));
    Planted x(rows[0].x, needle->position.x), y(rows[0].y, needle->position.y);
    EXPECT_EQ(lines(check_records(path)),
              (std::vector<std::string>{
                  "FAIL gauge kinds, element 2 (Needle): calibration row 1: its point (50, 50) is "
                  "the needle's pivot on the gauge (its position), which gives the needle no "
                  "direction",
                  "FAIL gauge kinds, element 2 (Needle): calibration row 2: its value is nan: no "
                  "result of the callback can be placed by it",
                  "FAIL gauge kinds, element 2 (Needle): calibration row 3: its value is inf: no "
                  "result of the callback can be placed by it"}));
    EXPECT_EQ(check_file(path).verdict, Verdict::Pass);
  }
  const Group records = check_records(path);
  EXPECT_EQ(records.verdict, Verdict::Pass) << findings(records);
  EXPECT_EQ(records.reason, "1 gauge (kinds): 5 elements, 3 mouse areas, 3 calibration rows");
}

// A record fault that the workbench's own check finds is the records group's one finding,
// split into the record and field, and what is wrong.
TEST_F(KindsInMemory, TheWorkbenchsRecordFaultIsTheRecordsFinding) {
  Planted kind(icon->kind, gauge::ElementKind(9));
  EXPECT_EQ(
      lines(check_records(path)),
      std::vector<std::string>{"FAIL gauge kinds, element 4: kind: 9 is not an element kind"});
}

TEST_F(KindsInMemory, PicturesTellEachFaultAtItsElement) {
  struct Case {
    const char* fault;
    std::function<void()> plant, undo;
    std::vector<std::string> expect;
  };
  const gauge::Point pivot = needle->offset, needle_at = needle->position, centre = sprite->offset;
  const gauge::Point slider_at = slider->position;
  const uint32_t sprite_bitmap = sprite->bitmap_id;
  const Case cases[] = {
      {"a needle pivot off its bitmap",
       [&] {
         needle->offset = {40, 3};
       },
       [&] { needle->offset = pivot; },
       {"FAIL gauge kinds, element 2 (Needle): pivot (offset): (40, 3) lies outside its 40 x 7 "
        "bitmap: the needle turns about a point off its picture"}},
      {"a needle reaching past the face",
       [&] {
         needle->position = {70, 50};
       },
       [&] { needle->position = needle_at; },
       {"WARN gauge kinds, element 2 (Needle): bitmap 0x1200 pointing at (90, 50): it spans (65, "
        "47) to (105, 54), past the 100 x 100 background: what lies outside is not drawn"}},
      {"a slider hanging over the edge",
       [&] {
         slider->position = {95, -2};
       },
       [&] { slider->position = slider_at; },
       {"WARN gauge kinds, element 3 (Slider): bitmap 0x1300: it spans (95, -2) to (105, 8), past "
        "the 100 x 100 background: what lies outside is not drawn"}},
      {"a mask without a window",
       [&] { sprite->bitmap_id = 0x1400; },
       [&] { sprite->bitmap_id = sprite_bitmap; },
       {"FAIL gauge kinds, element 5 (Sprite): mask (bitmap 0x1401): it has no near-black (1, 1, "
        "1) window: the sprite never shows"}},
      {"a sprite centred off its window",
       [&] {
         sprite->offset = {5, 95};
       },
       [&] { sprite->offset = centre; },
       {"WARN gauge kinds, element 5 (Sprite): mask (bitmap 0x1501): the sprite's centre point "
        "(5, 95) lies outside the mask's window, which spans (21, 21) to (79, 79) on the gauge: "
        "at rest the sprite shows off its window"}},
      {"an icon picture missing",
       [&] { as<gauge::Icon>(icon).picture_count = 4; },
       [&] { as<gauge::Icon>(icon).picture_count = 3; },
       // The module's bitmaps listed, so that a mistyped id shows among them.
       {"FAIL gauge kinds, element 4 (Icon): picture 4 of 4 (bitmap 0x1403): no such bitmap in "
        "the module (it holds 0x100, 0x1200, 0x1300, 0x1400, 0x1401, 0x1402, 0x1500, 0x1501 and "
        "4 more)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    c.plant();
    EXPECT_EQ(lines(check_pictures(path)), c.expect);
    c.undo();
  }
  const Group pictures = check_pictures(path);
  EXPECT_TRUE(pictures.findings.empty()) << findings(pictures);
}

// A background painted all in pure black, the transparent colour: its palette made black.
TEST_F(KindsInMemory, AnAllBlackBackgroundIsAWarning) {
  HRSRC resource = FindResourceA(handle, MAKEINTRESOURCEA(0x100), MAKEINTRESOURCEA(2));
  ASSERT_TRUE(resource);
  auto* bitmap = static_cast<uint8_t*>(LockResource(LoadResource(handle, resource)));
  const DWORD size = SizeofResource(handle, resource);
  DWORD was = 0;
  ASSERT_TRUE(VirtualProtect(bitmap, size, PAGE_READWRITE, &was));
  const std::vector<uint8_t> saved(bitmap, bitmap + size);
  constexpr size_t kInfoHeader = 40;  // the palette or the pixels follow
  std::memset(bitmap + kInfoHeader, 0, size - kInfoHeader);
  const Group pictures = check_pictures(path);
  std::memcpy(bitmap, saved.data(), size);
  VirtualProtect(bitmap, size, was, &was);
  EXPECT_EQ(lines(pictures),
            std::vector<std::string>{
                "WARN gauge kinds, element 1 (StaticImage): bitmap 0x100: every pixel is pure "
                "black, which is transparent: the background shows nothing (paint black as "
                "near-black (1, 1, 1))"});
}

}  // namespace
