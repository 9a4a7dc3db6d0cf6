// Every shipped module as a file the simulator will load: a 32-bit DLL that imports only
// system libraries, exports its two records by their plain names, holds the gauge of its own
// name and carries the version resource.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/support.h"

namespace {

std::vector<std::filesystem::path> shipped_modules() {
  std::vector<std::filesystem::path> out;
  for (const auto& name : test::shipped_modules()) out.push_back(test::gauge_path(name));
  return out;
}

const IMAGE_NT_HEADERS32* headers(HMODULE m) {
  auto* base = reinterpret_cast<const uint8_t*>(m);
  return reinterpret_cast<const IMAGE_NT_HEADERS32*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

TEST(ModuleFiles, ThereAreModulesToCheck) { EXPECT_FALSE(shipped_modules().empty()); }

TEST(ModuleFiles, AreDllsImportingOnlySystemLibraries) {
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll",
                                        "advapi32.dll"};
  for (const auto& path : shipped_modules()) {
    SCOPED_TRACE(path.string());
    HMODULE m = LoadLibraryExA(path.string().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_TRUE(m);
    auto* nt = headers(m);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    auto* base = reinterpret_cast<const uint8_t*>(m);
    auto imports = test::imported_libraries(m);
    for (const auto& name : imports) EXPECT_TRUE(system.count(name)) << name;
    EXPECT_FALSE(imports.empty());

    const auto& ex = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + ex.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
      exported.insert(reinterpret_cast<const char*>(base + names[i]));
    EXPECT_EQ(exported, (std::set<std::string>{"ImportTable", "Linkage"}));
    FreeLibrary(m);
  }
}

TEST(ModuleFiles, HoldTheGaugeOfTheirOwnName) {
  test::make_sound_present(false);
  for (const auto& path : shipped_modules()) {
    host::Workbench bench;
    auto& m = bench.load(path.string());
    ASSERT_EQ(m.gauges.size(), 1u);
    EXPECT_EQ(m.gauges[0]->name, path.stem().string());
  }
}

// What every gauge of the panel shares in its records, much of it beyond what the golden
// listings show: the header's fixed fields, a background StaticImage at (0, 0) as the root,
// every element at flags 0x83, the only child of the one before (the last without a child list),
// pointing back to its gauge, with a failure list of its own holding only the end record; a
// needle's rows with the host's word 0; a mouse-area list that opens with the whole-gauge Parent
// and closes with EndParent and EndOfList, a Tooltip without arguments, and Child areas with no
// help id, event or argument.
TEST(ModuleFiles, ShareTheRecordsEveryGaugeHas) {
  using namespace gauge;
  test::make_sound_present(false);
  for (const auto& path : shipped_modules()) {
    SCOPED_TRACE(path.string());
    host::Workbench bench;
    auto& g = bench.create(bench.load(path.string()));
    EXPECT_EQ(g.header->name, path.stem().string());
    EXPECT_EQ(g.header->version, 800u);
    EXPECT_EQ(g.header->width_mm, 100u);
    EXPECT_EQ(g.header->height_mm, 0u);
    const ElementHeader* root = g.elements[0].element;
    EXPECT_EQ(root->kind, ElementKind::StaticImage);
    EXPECT_EQ((std::pair(root->position.x, root->position.y)), std::pair(0, 0));
    std::set<const void*> failure_lists;
    for (size_t i = 0; i < g.elements.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "element " << i + 1);
      const ElementHeader* e = g.elements[i].element;
      EXPECT_EQ(e->image_flags, 0x83u);
      EXPECT_EQ(e->gauge, g.header);
      if (i + 1 < g.elements.size()) {
        ASSERT_NE(e->children, nullptr);
        EXPECT_EQ(e->children[0], g.elements[i + 1].element);
        EXPECT_EQ(e->children[1], nullptr);
      } else {
        EXPECT_EQ(e->children, nullptr);
      }
      EXPECT_EQ(e->failures[0].key, 0u);
      EXPECT_TRUE(failure_lists.insert(e->failures).second);
      if (e->kind == ElementKind::Needle) {
        const auto* n = reinterpret_cast<const Needle*>(e);
        for (uint32_t r = 0; r < n->rows; ++r) EXPECT_EQ(n->table[r].reserved, 0.0) << "row " << r;
      }
    }
    const MouseArea* a = g.header->mouse_areas;
    EXPECT_EQ(a[0].kind, MouseAreaKind::Parent);
    EXPECT_EQ((std::tuple(a[0].box.width, a[0].box.height, a[0].cursor, a[0].flags)),
              std::tuple(0, 0, cursor::kNone, 0u));
    size_t n = 0;
    for (; a[n].kind != MouseAreaKind::EndOfList; ++n) {
      SCOPED_TRACE(testing::Message() << "area " << n + 1);
      if (a[n].kind == MouseAreaKind::Tooltip) { EXPECT_EQ(a[n].argument[0], 0u); }
      if (a[n].kind != MouseAreaKind::Child) continue;
      EXPECT_EQ(a[n].help_id, 0u);
      EXPECT_EQ(a[n].event_id, 0u);
      EXPECT_EQ(a[n].argument, nullptr);
    }
    ASSERT_GE(n, 2u);
    EXPECT_EQ(a[n - 1].kind, MouseAreaKind::EndParent);
  }
}

std::string version_string(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT size = 0;
  std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &size)) return "";
  return value;
}

TEST(ModuleFiles, CarryTheVersionResource) {
  for (const auto& path : shipped_modules()) {
    SCOPED_TRACE(path.string());
    DWORD size = GetFileVersionInfoSizeA(path.string().c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.string().c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &n));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &n));
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04b0);
    EXPECT_EQ(version_string(info, "FileVersion"), "1.0");
    EXPECT_EQ(version_string(info, "ProductVersion"), "1.0");
    EXPECT_EQ(version_string(info, "ProductName"), "Flightsimulator gauge");
  }
}

}  // namespace
