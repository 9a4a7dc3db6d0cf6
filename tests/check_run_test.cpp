// The running groups of the module check (lifecycle, values, mouse): each planted fault found
// by its group and by no other, and every shipped module passing them.
#include <gtest/gtest.h>

#include <span>

#include "host/win32/check/check.h"
#include "host/win32/sound_library.h"
#include "tests/support.h"

namespace {

using host::check::Group;
using host::check::Settings;
using host::check::Verdict;

const char* name(Verdict v) {
  switch (v) {
    case Verdict::Pass: return "PASS";
    case Verdict::Warn: return "WARN";
    case Verdict::Fail: return "FAIL";
    case Verdict::NotRun: break;
  }
  return "NOT RUN";
}

std::string describe(const Group& g) {
  std::string out = g.name + " " + name(g.verdict) + ": " + g.reason;
  for (const auto& f : g.findings) out += "\n  " + f.where + ": " + f.what;
  return out;
}

// --quick, with the tests' stand-in library, which lies in a folder of its own, or with the
// workbench's silent one, beside gaugebench.exe, as the check finds it there.
Settings stand_in() { return {.quick = true, .sound_folder = test::build_dir() + "\\sound"}; }
Settings silent() { return {.quick = true, .sound_folder = test::build_dir()}; }

// The running groups as the check's table has them, in its order: lifecycle, values, mouse.
std::span<const host::check::GroupSpec> running() {
  const std::span<const host::check::GroupSpec> all = host::check::kGroups;
  size_t first = 0;
  while (first < all.size() && std::string(all[first].name) != "lifecycle") ++first;
  return all.subspan(first);
}

// What each group ends with, and words its findings must say, "|" between the findings.
struct Expected {
  const char* module;
  struct {
    Verdict verdict;
    const char* says = "";
  } groups[3];  // lifecycle, values, mouse
};

using enum Verdict;
// clang-format off
const Expected kFixtures[] = {
    {"check_cdecl",       {{Fail, "PreInstall (2)|is not __stdcall"}, {NotRun}, {NotRun}}},
    {"check_sound_leak",  {{Fail, "kept a reference"}, {Pass}, {Pass}}},
    {"check_sound_steal", {{Fail, "sound library held|never took"}, {Pass}, {Pass}}},
    {"check_named_left",  {{Fail, "\"check_left\" is still registered after PreKill"}, {Pass},
                           {Pass}}},
    {"check_nan_crash",   {{Pass}, {Fail, "value callback with NaN in its binding (token 1001)"},
                           {Pass}}},
    {"check_hang",        {{Pass}, {Fail, "with +infinity|did not return within 2 s"}, {Pass}}},
    {"check_ends_crash",  {{Pass}, {Fail, "value callback with -20 in its binding (token 1001)|"
                                          "it fails alike with 80"}, {Pass}}},
    {"check_warnings",    {{Pass}, {Warn, "returns +infinity for a finite input: 1e+300"},
                           {Warn, "area 2|more than one key event|area 3|reaches past"}}},
    {"faulty",            {{Pass}, {Pass}, {Fail, "area 1|crashed|area 2|not __stdcall"}}},
};
// clang-format on

bool says(const Group& g, const std::string& words) {
  std::string all;
  for (const auto& f : g.findings) all += f.where + ": " + f.what + "\n";
  for (size_t at = 0; at <= words.size();) {
    size_t end = std::min(words.find('|', at), words.size());
    if (all.find(words.substr(at, end - at)) == std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

TEST(CheckRun, EachPlantedFaultIsFoundByItsGroupAlone) {
  for (const auto& x : kFixtures) {
    SCOPED_TRACE(x.module);
    const std::string path = test::test_gauge_path(x.module);
    ASSERT_EQ(running().size(), std::size(x.groups));
    for (size_t i = 0; i < running().size(); ++i) {
      const Group g = running()[i].run(path, stand_in());
      EXPECT_EQ(g.verdict, x.groups[i].verdict) << describe(g);
      EXPECT_TRUE(says(g, x.groups[i].says)) << describe(g);
    }
  }
}

// Where the simulator can press an area, and a drag that does nothing: each finding of the mouse
// group on the areas of the fixture, one per area, and none for the areas that fit the gauge
// to its last pixel or whose drag sends where it would change something.
TEST(CheckRun, TheMouseGroupFindsAreasPastEachEdgeAndDragsThatSendNothing) {
  const Group g = host::check::check_mouse(test::test_gauge_path("check_mouse_edges"), stand_in());
  EXPECT_EQ(g.verdict, Warn) << describe(g);
  std::vector<std::string> found;
  for (const auto& f : g.findings) {
    const size_t area = f.where.find("area ");
    found.push_back(f.where.substr(area, f.where.find(' ', area + 5) - area) + ": " +
                    f.what.substr(0, f.what.find(" the gauge")));
  }
  const std::vector<std::string> expected = {
      "area 3: reaches past the edge of",
      "area 4: reaches past the edge of",
      "area 5: reaches past the edge of",
      "area 6: reaches past the edge of",
      "area 7: lies outside",
      "area 8: lies outside",
      "area 9: lies outside",
      "area 10: sends no key event, where a mouse callback sends one: at its corners and centre",
  };
  EXPECT_EQ(found, expected) << describe(g);
}

TEST(CheckRun, EveryShippedModulePassesTheRunningGroups) {
  for (const auto& module : test::shipped_modules()) {
    SCOPED_TRACE(module);
    const std::string path = test::gauge_path(module);
    for (const auto& group : running()) {
      const Group g = group.run(path, silent());
      EXPECT_EQ(g.verdict, Pass) << describe(g);
      if (g.name == "lifecycle") {
        EXPECT_NE(g.reason.find("held, findable and absent"), std::string::npos);
      }
    }
  }
}

// Without a sound library to offer, the lives run with it absent only, and a sound module
// passes.
TEST(CheckRun, TheLifecycleRunsWithoutASoundLibraryToOffer) {
  const std::string empty = test::build_dir() + "\\tests\\no-sound";
  CreateDirectoryA(empty.c_str(), nullptr);
  const Group g = host::check::check_lifecycle(test::test_gauge_path("kinds"),
                                               {.quick = true, .sound_folder = empty});
  EXPECT_EQ(g.verdict, Pass) << describe(g);
  EXPECT_NE(g.reason.find("sound library absent only"), std::string::npos) << g.reason;
}

// The library's three states as a module meets them, its LoadLibrary of the bare name, even
// with the library in the current folder, which the usual search looks in.
TEST(CheckRun, TheSoundLibraryHeldFindableAndAbsent) {
  using host::SoundMode;
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  SetCurrentDirectoryA((test::build_dir() + "\\sound").c_str());
  {
    host::SoundLibrary sound(test::build_dir() + "\\sound");
    ASSERT_EQ(sound.problem(), "");
    EXPECT_FALSE(LoadLibraryA("GaugeSound"));
    sound.set(SoundMode::Findable);
    EXPECT_FALSE(host::SoundLibrary::loaded());
    HMODULE own = LoadLibraryA("GaugeSound");
    EXPECT_TRUE(own);
    FreeLibrary(own);
    EXPECT_FALSE(host::SoundLibrary::loaded());
    ASSERT_TRUE(sound.set(SoundMode::Held));
    FreeLibrary(LoadLibraryA("GaugeSound"));
    EXPECT_TRUE(host::SoundLibrary::loaded());
    LoadLibraryA("GaugeSound");  // a reference kept
    EXPECT_EQ(sound.release_strays(), 1);
    EXPECT_TRUE(host::SoundLibrary::loaded());
    FreeLibrary(GetModuleHandleA("GaugeSound"));  // the host's own, released by another
    EXPECT_FALSE(host::SoundLibrary::loaded());
    EXPECT_TRUE(sound.set(SoundMode::Held));
    EXPECT_TRUE(host::SoundLibrary::loaded());
    sound.set(SoundMode::Absent);
    EXPECT_FALSE(host::SoundLibrary::loaded());
    EXPECT_FALSE(LoadLibraryA("GaugeSound"));
  }
  SetCurrentDirectoryA(before);
}

}  // namespace
