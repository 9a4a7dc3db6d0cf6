// The binding of "GaugeSound": found, loaded, resolved, terminated and released at the right
// services, and the library's reference count left as it was found, whatever the sequence; with
// the full service template and with the reduced one, which binds at PreInitialize alone and
// never terminates the sounds.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support.h"

namespace {

using gauge::ServiceId;

struct Scenario {
  const char* name;
  const char* module;    // the full template: kinds; the reduced one: kinds_reduced, r52_egt
  bool present;          // the library can be found on the search path
  bool held_by_another;  // someone else holds one reference throughout
  // Steps on instances A and B: iA PreInitialize, uA PreUpdate, kA PreKill; "L" / "U": the
  // library is loaded / not loaded at that point.
  const char* steps;
  long terminates;  // TerminateSounds calls in all
};

// clang-format off
constexpr Scenario kScenarios[] = {
    {"absent", "kinds", false, false, "iA U uA U uA kA U", 0},
    {"alone", "kinds", true, false, "iA L uA L kA U", 1},
    {"held by another", "kinds", true, true, "iA uA kA L", 1},
    {"update loads when nobody holds it", "kinds", true, false, "uA L kA U", 1},
    {"kill before any initialisation", "kinds", true, false, "kA U", 1},
    {"kill before any initialisation, held", "kinds", true, true, "kA L", 1},
    {"two instances", "kinds", true, false, "iA iB uA uB kA uB L kB U", 2},
    {"two instances, held", "kinds", true, true, "iA iB uA uB kA uB kB L", 2},
    {"initialised again after a kill", "kinds", true, false, "iA uA kA U iA L uA kA U", 2},
    {"initialised twice, killed once", "kinds", true, false, "iA iA uA kA U", 1},
    {"killed twice", "kinds", true, true, "iA uA kA kA L", 2},
    {"reduced: alone", "kinds_reduced", true, false, "iA L uA L kA U", 0},
    {"reduced: initialised twice, killed once", "kinds_reduced", true, false, "iA iA L kA U", 0},
    {"reduced: kill before any initialisation", "kinds_reduced", true, true, "kA L", 0},
    {"reduced: two instances", "kinds_reduced", true, false, "iA iB kA U iB kB U", 0},
    {"reduced: absent", "kinds_reduced", false, false, "iA U kA U", 0},
    {"r52_egt: alone", "r52_egt", true, false, "iA L uA L kA U", 0},
    {"r52_egt: update binds nothing", "r52_egt", true, false, "uA U uA U kA U", 0},
    {"r52_egt: initialised twice, killed once", "r52_egt", true, false, "iA iA iA L kA U", 0},
    {"r52_egt: kill before any initialisation", "r52_egt", true, false, "kA U", 0},
    {"r52_egt: kill before any initialisation, held", "r52_egt", true, true, "kA L", 0},
    {"r52_egt: killed twice, held", "r52_egt", true, true, "iA kA kA L", 0},
    {"r52_egt: initialised again after a kill", "r52_egt", true, false, "iA kA U iA L uA kA U", 0},
    {"r52_egt: two instances", "r52_egt", true, false, "iA iB L kA U iB L kB U", 0},
    {"r52_egt: two instances, held", "r52_egt", true, true, "iA iB kA kB L", 0},
    {"r52_egt: absent", "r52_egt", false, false, "iA U uA U kA U", 0},
};
// clang-format on

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name << ": " << s.steps; }

class SoundBinding : public testing::TestWithParam<Scenario> {};

TEST_P(SoundBinding, KeepsTheReferenceCountBalanced) {
  const Scenario& s = GetParam();
  test::make_sound_present(s.present);
  test::reset_sound_counts();
  ASSERT_FALSE(test::sound_loaded());
  HMODULE held = nullptr;
  if (s.held_by_another) {
    test::make_sound_present(true);
    held = LoadLibraryA("GaugeSound");
    ASSERT_TRUE(held);
    test::make_sound_present(s.present);
  }
  {
    host::Workbench bench;
    auto& m = bench.load(test::module_path(s.module));
    host::GaugeInstance* instances[2] = {&bench.create(m), &bench.create(m)};
    std::istringstream steps(s.steps);
    for (std::string step; steps >> step;) {
      SCOPED_TRACE(step);
      if (step == "L") {
        EXPECT_TRUE(test::sound_loaded());
        continue;
      }
      if (step == "U") {
        EXPECT_FALSE(test::sound_loaded());
        continue;
      }
      host::GaugeInstance& g = *instances[step[1] - 'A'];
      test::service(bench, g,
                    step[0] == 'i'   ? ServiceId::PreInitialize
                    : step[0] == 'u' ? ServiceId::PreUpdate
                                     : ServiceId::PreKill);
      ASSERT_FALSE(g.faulted()) << g.fault;
    }
  }
  EXPECT_EQ(test::sound_count("GAUGESOUND_TERMINATE_CALLS"), s.terminates);
  EXPECT_EQ(test::sound_count("GAUGESOUND_PLAY_CALLS") + test::sound_count("GAUGESOUND_STOP_CALLS"),
            0);
  EXPECT_EQ(test::release_all_sound_references(), s.held_by_another ? 1 : 0);
  test::make_sound_present(false);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SoundBinding, testing::ValuesIn(kScenarios),
                         [](const auto& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c; ++c)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return n;
                         });

// A module that finds the library held by another takes no reference of its own: once the
// other lets go, the library is gone.
TEST(SoundBindingUpdate, FindsALoadedLibraryWithoutTakingAReference) {
  test::make_sound_present(true);
  HMODULE held = LoadLibraryA("GaugeSound");
  ASSERT_TRUE(held);
  host::Workbench bench;
  auto& g = bench.create(bench.load(test::test_gauge_path("kinds")));
  test::service(bench, g, ServiceId::PreUpdate);
  FreeLibrary(held);
  EXPECT_FALSE(test::sound_loaded());
  test::service(bench, g, ServiceId::PreKill);  // finds nothing, loads, terminates, releases
  EXPECT_EQ(test::release_all_sound_references(), 0);
  test::make_sound_present(false);
}

// Without the library a gauge still runs: frames, mouse and all.
class SoundBindingAbsent : public test::GaugeTest {
 protected:
  SoundBindingAbsent() : GaugeTest({.module = "ZB_Quen_Throt", .response_model = true}) {}
};

TEST_F(SoundBindingAbsent, TheGaugeWorksAsUsual) {
  bench.variables.set(128, 16384);
  bench.frame(*g);
  bench.press(*g, 80, 100);
  bench.kill(*g);
  EXPECT_FALSE(g->faulted()) << g->fault;
  EXPECT_EQ(result(1, 1), 16384);
  ASSERT_EQ(bench.events.size(), 1u);
  EXPECT_FALSE(test::sound_loaded());
}

}  // namespace
