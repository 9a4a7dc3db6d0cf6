// The running groups of the module check (lifecycle, values, mouse): each planted fault found
// by its group and by no other, and every shipped module passing them.
#include <gtest/gtest.h>

#include "host/win32/check/check.h"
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

// The tests' stand-in library, whose folder holds nothing else.
Settings settings(bool quick) {
  return {.quick = quick, .sound_folder = test::build_dir() + "\\sound"};
}

struct Expected {
  const char* module;
  Verdict lifecycle, values, mouse;
  const char* found;  // a word the failing group's first finding says
};

using enum Verdict;
// clang-format off
constexpr Expected kFixtures[] = {
    {"check_cdecl",       Fail, NotRun, NotRun, "not __stdcall"},
    {"check_sound_leak",  Fail, Pass,   Pass,   "kept"},
    {"check_sound_steal", Fail, Pass,   Pass,   "never took"},
    {"check_named_left",  Fail, Pass,   Pass,   "\"check_left\""},
    {"check_nan_crash",   Pass, Fail,   Pass,   "NaN"},
    {"check_hang",        Pass, Fail,   Pass,   "did not return within 2 s"},
    {"faulty",            Pass, Pass,   Fail,   "area 1"},
};
// clang-format on

TEST(CheckRun, EachPlantedFaultIsFoundByItsGroupAlone) {
  for (const auto& x : kFixtures) {
    SCOPED_TRACE(x.module);
    const std::string path = test::test_gauge_path(x.module);
    const Group groups[] = {host::check::check_lifecycle(path, settings(true)),
                            host::check::check_values(path, settings(true)),
                            host::check::check_mouse(path, settings(true))};
    const Verdict expected[] = {x.lifecycle, x.values, x.mouse};
    for (int i = 0; i < 3; ++i) {
      const Group& g = groups[i];
      EXPECT_EQ(g.verdict, expected[i]) << describe(g);
      if (g.verdict == Fail) {
        const auto& f = g.findings.front();
        EXPECT_NE((f.where + ": " + f.what).find(x.found), std::string::npos) << describe(g);
      }
    }
  }
}

TEST(CheckRun, EveryShippedModulePassesTheRunningGroups) {
  for (const auto& module : test::shipped_modules()) {
    SCOPED_TRACE(module);
    const std::string path = test::gauge_path(module);
    for (const Group& g : {host::check::check_lifecycle(path, settings(true)),
                           host::check::check_values(path, settings(true)),
                           host::check::check_mouse(path, settings(true))})
      EXPECT_EQ(g.verdict, Pass) << describe(g);
  }
}

}  // namespace
