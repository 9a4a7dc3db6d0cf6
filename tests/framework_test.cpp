// The template every module is built from, seen through the workbench on real modules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/support.h"

namespace {

using gauge::ServiceId;

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double from_bits(uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

struct Binding {
  size_t element;  // in chain order
  gauge::Slot slot;
  uint32_t token;
};

// The "kinds" module: face, needle, slider, icon, sprite, each binding slot on its standard
// callback.
using enum gauge::Slot;
constexpr Binding kSlots[] = {{1, Value, 1001},   {2, Horizontal, 1002}, {2, Vertical, 1003},
                              {3, Value, 1004},   {4, Horizontal, 1005}, {4, Vertical, 1006},
                              {4, Rotation, 1007}};

TEST(StandardCallback, ReturnsTheStoredValueBitForBitAndSetsBright) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& g = test::start_gauge(bench, "kinds");
  for (const auto& s : g.elements) EXPECT_EQ(s.element->image_flags, 0x83u);

  // A quiet NaN keeps its payload through the x87 return; values of every class.
  const uint64_t values[] = {bits(0.0),
                             bits(-0.0),
                             bits(1.5),
                             bits(-1e300),
                             1 /* denormal */,
                             bits(std::numeric_limits<double>::infinity()),
                             0x7ff8000000abcdefull,
                             0xfff8000000000001ull};
  // Each slot gets a different value in each frame, so that a callback reading a neighbour's
  // slot shows.
  constexpr size_t n = std::size(values);
  for (size_t k = 0; k < n; ++k) {
    for (size_t i = 0; i < std::size(kSlots); ++i)
      bench.variables.set(kSlots[i].token, from_bits(values[(k + i) % n]));
    bench.frame(g);
    ASSERT_FALSE(g.faulted()) << g.fault;
    for (size_t i = 0; i < std::size(kSlots); ++i)
      EXPECT_EQ(bits(g.elements[kSlots[i].element].results[kSlots[i].slot]), values[(k + i) % n])
          << "token " << kSlots[i].token;
    for (size_t e = 1; e < g.elements.size(); ++e)
      EXPECT_EQ(g.elements[e].element->image_flags, 0x87u) << "element " << e;
  }
}

TEST(StandardCallback, TokenZeroYieldsZeroForTheWholeLife) {
  test::make_sound_present(false);
  host::Workbench bench;
  bench.variables.load_cruise();
  auto& g = test::start_gauge(bench, "ZB_Quen_Throt");
  for (int frame = 0; frame < 3; ++frame) {
    bench.frame(g);
    for (size_t lever = 1; lever <= 4; ++lever)
      EXPECT_EQ(bits(g.elements[lever].results.horizontal), 0u);
  }
}

// The services the template does not act on, per module (the reduced form ignores PreUpdate
// too); nor does it act on ids that name no service.
struct Ignored {
  const char* module;
  std::vector<ServiceId> services;
};

TEST(ServiceCallback, IgnoredIdsLeaveTheModuleUnchanged) {
  const int32_t no_service[] = {0, 1, 3, 5, 7, 8, 9, 11, 13, 14, -1, -4, 100, 0x7fffffff};
  const Ignored cases[] = {
      {"ZB_Quen_Throt", {ServiceId::PreInstall, ServiceId::PreDraw}},
      {"kinds", {ServiceId::PreInstall, ServiceId::PreDraw}},
      {"kinds_reduced", {ServiceId::PreInstall, ServiceId::PreUpdate, ServiceId::PreDraw}}};
  test::make_sound_present(true);
  test::reset_sound_counts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    host::Workbench bench;
    auto& m = bench.load(test::module_path(c.module));
    auto& g = bench.create(m);
    auto before = test::writable_memory(m);
    for (uint32_t extra : {0u, 0xffffffffu}) {
      for (ServiceId id : c.services) test::service(bench, g, id, extra);
      for (int32_t id : no_service) bench.service(g, id, extra);
    }
    EXPECT_FALSE(g.faulted()) << g.fault;
    EXPECT_EQ(test::writable_memory(m), before);
    EXPECT_FALSE(test::sound_loaded());
  }
  EXPECT_EQ(test::sound_count("GAUGESOUND_ATTACHES"), 0);
  test::make_sound_present(false);
}

TEST(ServiceCallback, TheExtraWordHasNoEffect) {
  test::make_sound_present(true);
  for (const char* module : {"kinds", "kinds_reduced"}) {
    SCOPED_TRACE(module);
    std::vector<uint8_t> memory[2];
    for (uint32_t extra : {0u, 0xdeadbeefu}) {
      host::Workbench bench;
      auto& m = bench.load(test::test_gauge_path(module));
      auto& g = bench.create(m);
      for (ServiceId id : {ServiceId::PreInstall, ServiceId::PreInitialize, ServiceId::PreUpdate,
                           ServiceId::PreDraw})
        test::service(bench, g, id, extra);
      memory[extra != 0] = test::writable_memory(m);
      test::service(bench, g, ServiceId::PreKill, extra);
    }
    EXPECT_EQ(memory[0], memory[1]);
    EXPECT_EQ(test::release_all_sound_references(), 0);
  }
  test::make_sound_present(false);
}

}  // namespace
