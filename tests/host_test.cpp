// The workbench as a host: mouse dispatch, the lifecycle, key events and fault reports.
#include <gtest/gtest.h>

#include "host/win32/area_probe.h"
#include "tests/support.h"

namespace {

constexpr uint32_t kClick = 0x20000000, kDrag = 0x00800000, kRepeat = 0x00200000;

// The "kinds" probe callback sends the flag as event id and the point packed in the value.
struct Probe {
  uint32_t flag;
  int x, y;
  bool operator==(const Probe&) const = default;
};

std::vector<Probe> probes(const host::Workbench& bench) {
  std::vector<Probe> out;
  for (const auto& e : bench.events)
    out.push_back({e.id, int16_t(e.value >> 16), int16_t(e.value & 0xffff)});
  return out;
}

class Mouse : public test::GaugeTest {
 protected:
  Mouse() : GaugeTest({.module = "kinds", .response_model = true}) {}
  void SetUp() override {
    GaugeTest::SetUp();
    bench.frame(*g);
  }
};

TEST_F(Mouse, APressGoesToTheFirstAreaInListOrderWithAPointRelativeToItsBox) {
  bench.press(*g, 25, 25);  // inside areas 1 and 2
  bench.release(*g);
  bench.press(*g, 35, 35);  // area 2 only
  bench.release(*g);
  EXPECT_EQ(probes(bench), (std::vector<Probe>{{kClick, 15, 15}, {kClick, 15, 15}}));
}

TEST_F(Mouse, BoxEdgesAndBarePanelSendNothing) {
  for (auto [x, y] : {std::pair{9, 15}, {30, 10}, {40, 40}, {0, 0}, {49, 5}, {80, 10}, {55, 30}}) {
    bench.press(*g, x, y);
    bench.move(*g, x + 1, y + 1);
    bench.release(*g);
  }
  EXPECT_TRUE(bench.events.empty());
}

TEST_F(Mouse, AClickAreaIsCalledOnceAndARepeatAreaAgainWhileHeld) {
  bench.press(*g, 12, 12);
  bench.move(*g, 14, 14);  // nor does it answer a drag
  bench.advance(1.0);      // or repeat
  bench.release(*g);
  EXPECT_EQ(bench.events.size(), 1u);
  bench.events.clear();

  bench.press(*g, 35, 35);
  bench.advance(0.35);
  bench.release(*g);
  bench.advance(1.0);
  EXPECT_EQ(probes(bench),
            (std::vector<Probe>{
                {kClick, 15, 15}, {kRepeat, 15, 15}, {kRepeat, 15, 15}, {kRepeat, 15, 15}}));
}

TEST_F(Mouse, ADragFollowsThePointerOutsideItsBoxUntilRelease) {
  bench.press(*g, 60, 10);
  bench.move(*g, 70, 20);
  bench.move(*g, 100, -5);  // outside the box, still the same area
  bench.release(*g);
  bench.move(*g, 65, 15);  // no button: nothing
  EXPECT_EQ(probes(bench), (std::vector<Probe>{{kDrag, 10, 10}, {kDrag, 20, 20}, {kDrag, 50, -5}}));
}

TEST_F(Mouse, CursorsAndTooltipComeFromTheAreas) {
  EXPECT_EQ(g->tooltip, "Every kind");
  EXPECT_EQ(g->mouse.cursor_at(12, 12), 5);
  EXPECT_EQ(g->mouse.cursor_at(35, 35), 1);
  EXPECT_EQ(g->mouse.cursor_at(60, 10), 2);
  EXPECT_EQ(g->mouse.cursor_at(0, 0), -1);
}

// What each area sends, found as the overlay labels it: pressed where the dispatch gives it
// the press, held through a repeat, each key event listed once.
TEST(AreaProbes, EachAreaIsPressedAndHeldAndItsEventsListedOnce) {
  test::make_sound_present(false);
  host::Workbench live;
  const std::vector<host::AreaProbe> kinds =
      host::probe_areas(test::test_gauge_path("kinds"), "kinds", live);
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[0].events, std::vector<uint32_t>{kClick});
  EXPECT_EQ(kinds[1].events, (std::vector<uint32_t>{kClick, kRepeat}));
  EXPECT_EQ(kinds[2].events, std::vector<uint32_t>{kDrag});
  for (const auto& p : kinds) EXPECT_EQ(p.covered_by, -1);
  // The knob's two halves send their step when clicked and again at each repeat.
  const std::vector<host::AreaProbe> rmi =
      host::probe_areas(test::gauge_path("ZB_Quen_RMI"), "", live);
  ASSERT_EQ(rmi.size(), 2u);
  EXPECT_EQ(rmi[0].events, std::vector<uint32_t>{65879});
  EXPECT_EQ(rmi[1].events, std::vector<uint32_t>{65880});
  EXPECT_TRUE(live.events.empty());  // the live workbench saw none of it
}

// Each misbehaving callback of the "faulty" module is reported by the callback and the action,
// and the workbench goes on with other gauges. A callback that called a panel service wrongly
// gets nothing more done for it: neither the service nor the key event it sends afterwards.
struct Fault {
  int x;
  const char* expected;
};

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, AreReportedAndLeaveTheRestRunning) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& faulty = test::start_gauge(bench, "faulty");
  auto& throttle = test::start_gauge(bench, "ZB_Quen_Throt");
  bench.press(faulty, GetParam().x, 5);
  ASSERT_TRUE(faulty.faulted());
  EXPECT_NE(faulty.fault.find("faulty: mouse callback of area"), std::string::npos) << faulty.fault;
  EXPECT_NE(faulty.fault.find(GetParam().expected), std::string::npos) << faulty.fault;
  bench.frame(faulty);  // left alone from now on
  bench.variables.set(163, 8192);
  bench.frame(throttle);
  bench.press(throttle, 120, 100);
  EXPECT_FALSE(throttle.faulted());
  EXPECT_EQ(throttle.elements[2].results.vertical, 8192);
  ASSERT_EQ(bench.events.size(), 1u);
  EXPECT_EQ(bench.events[0].id, 65821u);
  EXPECT_TRUE(bench.named_vars().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, Faults,
    testing::Values(Fault{5, "write of address 0x00000000"},
                    Fault{15, "is not __stdcall: it left 8 bytes"},
                    Fault{25, "unsupported panel service at offset 0x00"},
                    Fault{55, ") passed a name outside the module"},
                    Fault{65, ") registered \"stack_cell\" with a cell outside the module"},
                    Fault{75, ") called lookup_var with a ModuleVar outside the module"}));

// The panel services reach one workbench: a second one while the first lives is refused, and
// the first goes on getting its gauges' services.
TEST(Workbench, OneLivesInAProcessAtATime) {
  test::make_sound_present(false);
  {
    host::Workbench first;
    try {
      host::Workbench second;
      ADD_FAILURE() << "a second workbench was made";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("a second workbench"), std::string::npos) << e.what();
    }
    auto& g = first.create(first.load(test::test_gauge_path("faulty")));
    first.start(g);
    first.press(g, 35, 5);
    EXPECT_EQ(first.events.size(), 1u);
  }
  host::Workbench after;  // once the first is gone
  auto& g = after.create(after.load(test::test_gauge_path("faulty")));
  after.start(g);
  after.press(g, 35, 5);
  EXPECT_EQ(after.events.size(), 1u);
}

// The services serve module calls: called from anywhere else they do nothing and answer 0.
TEST(Services, OutsideAModuleCallDoNothing) {
  host::Workbench bench;
  gauge::PanelServices* services = host::panel_services();
  static double cell = 1;
  gauge::ModuleVar var{.token = 128};
  bench.variables.set(128, 5);
  EXPECT_EQ(services->trigger_key_event(65820, 100), 0u);
  EXPECT_EQ(services->register_var_by_name(&cell, gauge::kNamedVarFloat64, "cell"), 0u);
  EXPECT_EQ(services->unregister_var_by_name("cell"), 0u);
  services->lookup_var(&var);
  EXPECT_TRUE(bench.events.empty());
  EXPECT_TRUE(bench.named_vars().empty());
  EXPECT_TRUE(bench.lookups.empty());
  EXPECT_EQ(var.value, 0);
}

TEST(KeyEvents, AreLoggedWithTheSenderAndUnknownOnesChangeNothing) {
  test::make_sound_present(false);
  host::Workbench bench;
  bench.variables.load_cruise();
  auto before = bench.variables.values();
  auto& g = test::start_gauge(bench, "faulty");
  bench.advance(0.5);
  bench.press(g, 35, 5);
  ASSERT_EQ(bench.events.size(), 1u);
  EXPECT_EQ(bench.events[0].module, "faulty");
  EXPECT_EQ(bench.events[0].id, 12345u);
  EXPECT_EQ(bench.events[0].value, 7u);
  EXPECT_DOUBLE_EQ(bench.events[0].time, 0.5);
  EXPECT_EQ(bench.variables.values(), before);
}

// A named variable of another type than a 64-bit float is kept and reaches no one as a
// double: reading and writing it by value are refused, and its cell is left as it is.
TEST(NamedVariables, OnlyFloatCellsAreReadAndWrittenAsNumbers) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& g = test::start_gauge(bench, "faulty");
  bench.press(g, 85, 5);
  ASSERT_FALSE(g.faulted()) << g.fault;
  ASSERT_TRUE(bench.named_vars().contains("integer_cell"));
  const auto& var = bench.named_vars().at("integer_cell");
  EXPECT_EQ(var.type, 1u);
  EXPECT_FALSE(bench.named_value("integer_cell").has_value());
  EXPECT_FALSE(bench.set_named_value("integer_cell", 1e300));
  const auto* cell = static_cast<const int32_t*>(var.cell);
  EXPECT_EQ(cell[0], 7);
  EXPECT_EQ(cell[1], 7);
}

// As Windows does for every thread: 53-bit precision, every exception masked, so that modules'
// f64 arithmetic rounds as doubles do whatever the host's own runtime chose.
TEST(ModuleCalls, RunWithTheWindowsFpuSettings) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& g = test::start_gauge(bench, "faulty");
  uint16_t host = 0x037F;  // 64-bit precision
  asm volatile("fldcw %0" : : "m"(host));
  bench.press(g, 45, 5);
  ASSERT_EQ(bench.events.size(), 1u);
  EXPECT_EQ(bench.events[0].value & 0x1F3F, 0x023Fu);
  uint16_t after;
  asm volatile("fnstcw %0" : "=m"(after));
  EXPECT_EQ(after, host);
}

// What a module changes of the floating-point settings, as it loads or in a callback, is put
// back for the host; where calls must be strict (the check), the change is the call's fault,
// and so is a change of the current folder, which is put back too.
TEST(ModuleCalls, WhatAModuleChangesOfItsProcessIsPutBack) {
  test::make_sound_present(false);
  auto control = [] {
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    uint32_t sse;
    asm volatile("stmxcsr %0" : "=m"(sse));
    return std::pair{cw, sse & ~0x3Fu};
  };
  const auto before = control();
  char folder[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, folder);
  {
    host::Workbench bench;
    bench.load(test::test_gauge_path("check_fpu_dllmain"));
    EXPECT_EQ(control(), before);
    auto& g = test::start_gauge(bench, "check_fpu_install");
    EXPECT_EQ(control(), before);
    EXPECT_FALSE(g.faulted()) << g.fault;
  }
  host::StrictCalls strict;
  host::Workbench bench;
  EXPECT_THROW(
      {
        try {
          bench.load(test::test_gauge_path("check_fpu_dllmain"));
        } catch (const host::ModuleError& e) {
          EXPECT_NE(std::string(e.what()).find("its DllMain left the x87 control word at 0x027a"),
                    std::string::npos)
              << e.what();
          throw;
        }
      },
      host::ModuleError);
  for (const char* module : {"check_fpu_install", "check_folder"}) {
    auto& g = test::start_gauge(bench, module);
    EXPECT_NE(g.fault.find("service callback at PreInstall (2)"), std::string::npos) << g.fault;
    EXPECT_EQ(control(), before);
  }
  char now[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, now);
  EXPECT_STREQ(now, folder);
}

// Functions of the calling conventions a module may have been built with, each given two
// argument words: __stdcall removes 8 bytes; __cdecl none; one that removes 12 takes a word of
// its caller's with it.
asm(R"(
    .text
_removes_8:
    movl $8, %eax
    ret $8
_removes_0:
    xorl %eax, %eax
    ret
_removes_12:
    xorl %eax, %eax
    ret $12
_removes_4:
    xorl %eax, %eax
    ret $4
)");
extern "C" void removes_8() asm("_removes_8");
extern "C" void removes_0() asm("_removes_0");
extern "C" void removes_12() asm("_removes_12");
extern "C" void removes_4() asm("_removes_4");

TEST(ModuleCalls, AFunctionThatMovesTheStackEitherWayIsNotStdcall) {
  const struct {
    void (*function)();
    const char* fault;  // empty: the call is sound
  } cases[] = {
      {removes_8, ""},
      {removes_0, "is not __stdcall: it left 8 bytes of its 8 argument bytes on the stack"},
      {removes_4, "is not __stdcall: it left 4 bytes of its 8 argument bytes on the stack"},
      {removes_12, "is not __stdcall: it removed 4 bytes of its 8 argument bytes on the stack"},
  };
  for (const auto& c : cases) {
    host::CallResult r = host::call_module(reinterpret_cast<const void*>(c.function), {1, 2},
                                           host::Returns::Integer, "a test function");
    EXPECT_EQ(r.ok, *c.fault == 0) << c.fault;
    EXPECT_EQ(r.fault, c.fault);
  }
  // The host's own frame is whole after each: a sound call still returns its result.
  EXPECT_EQ(host::call_module(reinterpret_cast<const void*>(removes_8), {1, 2},
                              host::Returns::Integer, "a test function")
                .eax,
            8u);
}

// Each binding keeps the value of the frame before beside the new one, for a callback that
// looks at how its variable moved.
TEST(Frames, EveryBindingKeepsItsPreviousValueForItsCallback) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& g = test::start_gauge(bench, "kinds");
  std::vector<std::pair<gauge::ModuleVar*, uint32_t>> bindings;
  for (auto& s : g.elements)
    for (const auto& slot : host::slots_of(s.element)) {
      gauge::ModuleVar& var = host::slot_var(s.element, slot);
      bindings.push_back({&var, var.token});
    }
  ASSERT_EQ(bindings.size(), 7u);  // a needle, a slider's two, an icon, a sprite's three
  std::vector<double> before(bindings.size(), 0);  // before the first frame
  for (double v : {5.0, 7.0, 7.0, -2.0}) {
    for (auto [var, token] : bindings) bench.variables.set(token, v + token);
    bench.frame(g);
    for (size_t i = 0; i < bindings.size(); ++i) {
      auto [var, token] = bindings[i];
      EXPECT_EQ(var->value, v + token) << token;
      EXPECT_EQ(var->previous, before[i]) << token;
      before[i] = v + token;
    }
  }
}

// A gauge that faults before it withdraws its named variable leaves nothing behind when its
// module goes: the name would point into the unloaded image.
TEST(Lifecycle, UnloadWithdrawsANamedVariableTheModuleLeftRegistered) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& m = bench.load(test::test_gauge_path("check_named_left"));
  auto& g = bench.create(m);
  bench.start(g);
  bench.kill(g);
  ASSERT_TRUE(bench.named_vars().contains("check_left"));
  bench.unload(m);
  EXPECT_FALSE(bench.named_vars().contains("check_left"));
  EXPECT_FALSE(bench.named_value("check_left").has_value());
  // Loaded again, its gauge registers the name anew and runs.
  auto& again = bench.create(bench.load(test::test_gauge_path("check_named_left")));
  bench.start(again);
  EXPECT_FALSE(again.faulted()) << again.fault;
  EXPECT_TRUE(bench.set_named_value("check_left", 3));
  EXPECT_EQ(bench.named_value("check_left"), 3.0);
}

// An instance destroyed is killed first once it was installed, whether or not it was
// initialised; one never installed gets no PreKill.
TEST(Lifecycle, DestroyKillsAnInstalledInstanceAndOnlyThat) {
  test::make_sound_present(false);
  host::Workbench bench;
  auto& m = bench.load(test::gauge_path("ZB_Quen_FuelQty"));
  for (bool initialised : {false, true}) {
    SCOPED_TRACE(initialised);
    auto& g = bench.create(m);
    bench.install(g);
    if (initialised) bench.initialize(g);
    ASSERT_TRUE(bench.named_vars().contains("oilleft"));
    bench.destroy(g);
    EXPECT_FALSE(bench.named_vars().contains("oilleft"));
    EXPECT_TRUE(bench.instances().empty());
  }
  auto& never = bench.create(m);
  test::ServiceLog log(bench);
  bench.destroy(never);
  EXPECT_TRUE(log.calls.empty());
}

TEST(Lifecycle, UnloadKillsLiveInstancesAndCallsNothingAfterwards) {
  test::make_sound_present(true);
  test::reset_sound_counts();
  {
    host::Workbench bench;
    auto& m = bench.load(test::test_gauge_path("kinds"));
    auto& a = bench.create(m);
    auto& b = bench.create(m);
    bench.start(a);
    bench.start(b);
    bench.frame(a);
    bench.frame(b);
    bench.unload(m);
    EXPECT_TRUE(bench.instances().empty());
  }
  EXPECT_EQ(test::sound_count("GAUGESOUND_TERMINATE_CALLS"), 2);
  EXPECT_EQ(test::release_all_sound_references(), 0);
  test::make_sound_present(false);
}

}  // namespace
