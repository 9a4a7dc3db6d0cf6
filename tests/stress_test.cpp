// The whole panel under stress: every value callback fed the values that break arithmetic,
// every module through a thousand lifecycles in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/win32/check/drive.h"
#include "tests/support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using test::shipped_modules;

// A line on stderr as each module starts, so that a long run says where it is.
void progress(const char* what, const std::string& name, size_t index, size_t count) {
  std::fprintf(stderr, "stress: %s %s (%zu of %zu)\n", what, name.c_str(), index + 1, count);
}

// The clamping callbacks of the panel: module, element in chain order, result slot, the token
// that drives it, and its bounds.
struct Clamp {
  const char* module;
  size_t element;
  gauge::Slot slot;
  uint32_t token;
  double lo, hi;
};

using enum gauge::Slot;
// clang-format off
constexpr Clamp kClamps[] = {
    {"ZB_Quen_FuelQty", 1, Value, 791, 0, 53486},
    {"r52_egt", 1, Value, 567, 0, 10},
    {"ZB_Quen_VSI", 2, Value, 556, 0, 12000},
    {"ZB_Quen_VSI", 3, Value, 120, -6000, 6000},
    {"ZB_Quen_Att", 1, Vertical, 78, -80, 80},
    {"ZB_Quen_Att", 1, Rotation, 80, -80, 80},
    {"ZB_Quen_FlapsInd", 1, Vertical, 329, 0, 16384},
    {"ZB_Quen_FlapsInd", 2, Value, 69, -127, 127},
};
// clang-format on

TEST(Stress, EveryValueCallbackTakesTheValuesThatBreakArithmetic) {
  test::make_sound_present(false);
  // clang-format off
  const double values[] = {0, 1, -1, 16384, -16384, 53486, 1e300, -1e300, kInf, -kInf,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(), std::nan("")};
  // clang-format on
  const auto modules = shipped_modules();
  for (size_t i = 0; i < modules.size(); ++i) {
    const auto& name = modules[i];
    SCOPED_TRACE(name);
    progress("values that break arithmetic into", name, i, modules.size());
    host::Workbench bench;
    auto& g = test::start_gauge(bench, name);
    for (size_t e = 0; e < g.elements.size(); ++e)
      for (size_t slot = 0; slot < host::slots_of(g.elements[e].element).size(); ++slot)
        ASSERT_FALSE(host::check::feed_slot(bench, g, e, slot, values)) << g.fault;
  }
}

TEST(Stress, ClampsGiveTheirBoundsForInfinitiesAndPassNaN) {
  test::make_sound_present(false);
  for (const auto& c : kClamps) {
    SCOPED_TRACE(std::string(c.module) + " element " + std::to_string(c.element + 1));
    host::Workbench bench;
    auto& g = test::start_gauge(bench, c.module);
    const struct {
      double in, out;
    } cases[] = {{kInf, c.hi}, {-kInf, c.lo}, {1e300, c.hi}, {-1e300, c.lo}};
    for (auto k : cases) {
      bench.variables.set(c.token, k.in);
      bench.frame(g);
      EXPECT_EQ(g.elements[c.element].results[c.slot], k.out) << k.in;
    }
    bench.variables.set(c.token, std::nan(""));
    bench.frame(g);
    EXPECT_TRUE(std::isnan(g.elements[c.element].results[c.slot]));
  }
}

// A thousand lives of two interleaved instances of every module in one process: no fault,
// the sound library held while they live and released in the end, "oilleft" published while
// a fuel quantity gauge lives and withdrawn after.
// Loading the library from disk is most of a life's cost under Wine, and every life alike would
// load it twice (the first PreInitialize, and the last PreKill after the first released it). So
// the test holds a reference of its own, as a simulator that has the library loaded would, over
// nine lives in ten; every tenth life runs without it, and the modules load and release it
// themselves. A held reference must survive each life: a module that releases what it does not
// own would drop it.
TEST(Stress, AThousandLifecyclesOfEveryModule) {
  using host::SoundMode;
  host::SoundLibrary sound(test::build_dir() + "\\sound");
  ASSERT_EQ(sound.problem(), "");
  const host::check::LifePlan plan{
      .lives = 1000,
      .instances = 2,
      .frames = 100,
      .sound = [](int life) { return life % 10 == 0 ? SoundMode::Findable : SoundMode::Held; },
      .before_frame = [](core::VariableStore& v, int f) { v.set(128, f * 160.0); }};
  const auto modules = shipped_modules();
  for (size_t i = 0; i < modules.size(); ++i) {
    const auto& name = modules[i];
    SCOPED_TRACE(name);
    progress("1000 lifecycles of", name, i, modules.size());
    host::Workbench bench;
    bench.variables.load_cruise();
    auto& m = bench.load(test::gauge_path(name));
    const size_t fuel = name == "ZB_Quen_FuelQty";
    auto count = [](const std::vector<std::string>& names, const char* name) {
      return size_t(std::count(names.begin(), names.end(), name));
    };
    host::check::run_lives(bench, m, "", sound, plan, [&](const host::check::Life& life) {
      const bool held = life.sound == SoundMode::Held;
      EXPECT_TRUE(life.sound_while_living) << "life " << life.index;
      EXPECT_EQ(count(life.named_while_living, "oilleft"), fuel) << "life " << life.index;
      EXPECT_EQ(life.fault, "");
      EXPECT_EQ(count(life.named_after_kill, "oilleft"), 0u);
      EXPECT_EQ(life.sound_after_kill, held) << "life " << life.index;
      return !testing::Test::HasFailure();
    });
    if (testing::Test::HasFailure()) return;
    sound.set(SoundMode::Absent);
    EXPECT_EQ(test::release_all_sound_references(), 0);
  }
}

}  // namespace
