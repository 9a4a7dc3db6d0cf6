// r52_egt: its bitmaps (the one 24-bit face), the needle formula that never sets Bright, and the
// reduced service template: what it binds and no call into the panel services. Its sound binding
// through every sequence of services is among the scenarios of sound_binding_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine_fuel/r52_egt/egt.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Whether a 32-bit word of the module's writable memory holds `value`.
bool holds(const host::Module& m, const void* value) {
  const std::vector<uint8_t> bytes = test::writable_memory(m);
  const auto word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t w;
    std::memcpy(&w, &bytes[i], 4);
    if (w == word) return true;
  }
  return false;
}

class Egt : public test::GaugeTest {
 protected:
  Egt() : GaugeTest({.module = "r52_egt", .start = false}) {}
  const Needle& needle() const { return element<Needle>(1); }
};

TEST_F(Egt, BitmapsHaveTheirIdsSizesAndDepths) {
  test::expect_bitmaps(*m, {{egt::kFaceId, egt::kFaceSize, egt::kFaceSize, 24},
                            {egt::kNeedleId, egt::kNeedleWidth, egt::kNeedleHeight, 8}});
}

// ((v - 492) * 5) / 900, then above 10 gives 10, else below 0 gives 0, so NaN passes; the image
// flags stay as loaded on every call.
TEST_F(Egt, NeedleIsHundredsOfDegreesCelsius) {
  // clang-format off
  const struct { double rankine, out; } exact[] = {
      {492, 0},     {672, 1},     {1392, 5},  {2292, 10},    {1572, 6},  {582, 0.5},
      {2292.5, 10}, {1e9, 10},    {kInf, 10}, {491.99, 0},   {0, 0},     {-1e9, 0},
      {-kInf, 0},   {kNaN, kNaN},
  };
  // clang-format on
  bench.start(*g);
  for (auto c : exact) {
    bench.variables.set(567, c.rankine);
    bench.frame(*g);
    EXPECT_TRUE(test::same(result(1), c.out)) << "egt " << c.rankine << " gave " << result(1);
    EXPECT_EQ(needle().header.image_flags, 0x83u) << "egt " << c.rankine;
  }
  for (double rankine : {500.0, 1000.0, 1234.5, 2291.0}) {
    bench.variables.set(567, rankine);
    bench.frame(*g);
    EXPECT_DOUBLE_EQ(result(1), ((rankine - 492) * 5) / 900) << rankine;
  }
}

// Its needle is never Bright, so at night it is drawn dimmed, not lit.
TEST_F(Egt, NeedleIsDimmedAtNight) {
  bench.start(*g);
  bench.variables.set(567, 1572);  // 6 on the dial
  host::settle(bench, *g);
  const double a = gauge::needle_angle(test::marks(needle()), {149, 97}, result(1));
  const int x = int(std::lround(149 + 50 * std::cos(a))),
            y = int(std::lround(97 + 50 * std::sin(a)));
  auto red_at = [&](core::Lighting lighting) { return core::red(picture(lighting).at(x, y)); };
  EXPECT_GT(red_at(core::Lighting::Day), 200);  // on the white needle
  EXPECT_LT(red_at(core::Lighting::Night), 60);
  EXPECT_EQ(needle().header.image_flags & image_flags::kBright, 0u);
  // With no value the needle is not drawn at all.
  bench.variables.set(567, kNaN);
  EXPECT_LT(red_at(core::Lighting::Day), 100);
}

// Cold, the needle rests on the 0 mark: there and up to 1 it hides neither the 0 figure nor the
// unit; at cruise it rests on the 6 mark and hides no part of the 6. Each box holds its white
// ink and no ink lies on its border, so it frames the whole figure; a NaN draws no needle, so
// the pixels that change are the needle's.
TEST_F(Egt, NeedleLeavesTheFiguresAndTheUnitClear) {
  struct Box {
    const char* what;
    int x0, y0, x1, y1;  // inclusive
    std::vector<double> readings;
  };
  const std::vector<double> cold = {0.0, 0.25, 0.5, 0.75, 1.0};
  const Box boxes[] = {{"0 figure", 89, 170, 98, 181, cold},
                       {"unit", 129, 134, 177, 143, cold},
                       {"6 figure", 50, 75, 58, 86, {5.5, 5.75, 6.0, 6.25, 6.5}}};
  bench.start(*g);
  auto render = [&](double rankine) {
    bench.variables.set(567, rankine);
    return picture();
  };
  const core::Image none = render(kNaN);
  auto ink = [&](int x, int y) { return core::red(none.at(x, y)) > 150; };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.what);
    int inside = 0, border = 0;
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x)
        (x == b.x0 || x == b.x1 || y == b.y0 || y == b.y1 ? border : inside) += ink(x, y);
    EXPECT_GT(inside, 15);
    EXPECT_EQ(border, 0);
    for (double reading : b.readings) {
      const core::Image img = render(492 + reading * 180);
      int needle = 0;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) needle += img.at(x, y) != none.at(x, y);
      ASSERT_GT(needle, 300) << reading;
      for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
          ASSERT_EQ(img.at(x, y), none.at(x, y))
              << "at " << reading << " the needle covers the " << b.what << " at " << x << "," << y;
    }
  }
}

// The reduced template never touches the host: with no services table at all it runs a whole
// life, mouse included, without a fault.
TEST_F(Egt, MakesNoCallIntoThePanelServices) {
  m->imports->panel.services = nullptr;
  bench.start(*g);
  for (double v : {600.0, 1500.0, kNaN}) {
    bench.variables.set(567, v);
    bench.frame(*g);
  }
  bench.press(*g, 100, 100);
  bench.release(*g);
  bench.kill(*g);
  EXPECT_FALSE(g->faulted()) << g->fault;
  EXPECT_TRUE(bench.events.empty());
}

// Only PreInitialize and PreKill do anything, whatever the extra word: PreUpdate binds nothing,
// and ids of no service are ignored.
TEST_F(Egt, IgnoresEveryOtherService) {
  test::make_sound_present(true);
  test::reset_sound_counts();
  const std::vector<uint8_t> before = test::writable_memory(*m);
  for (uint32_t extra : {0u, 1u, 0xffffffffu}) {
    for (ServiceId id : {ServiceId::PreInstall, ServiceId::PreUpdate, ServiceId::PreDraw})
      test::service(bench, *g, id, extra);
    for (int32_t unknown : {0, 1, 3, 5, 7, 11, 13, 99, -1}) bench.service(*g, unknown, extra);
  }
  EXPECT_FALSE(g->faulted()) << g->fault;
  EXPECT_FALSE(test::sound_loaded());
  EXPECT_EQ(test::writable_memory(*m), before);
  test::make_sound_present(false);
}

// PreInitialize resolves "GaugePlaySound" and "GaugeStopSound" only; the kill leaves nothing.
TEST_F(Egt, BindsOnlyPlayAndStop) {
  test::make_sound_present(true);
  test::reset_sound_counts();
  bench.initialize(*g);
  HMODULE library = GetModuleHandleA("GaugeSound");
  ASSERT_TRUE(library);
  const void* play = reinterpret_cast<const void*>(GetProcAddress(library, "GaugePlaySound"));
  const void* stop = reinterpret_cast<const void*>(GetProcAddress(library, "GaugeStopSound"));
  const void* terminate = reinterpret_cast<const void*>(GetProcAddress(library, "TerminateSounds"));
  ASSERT_TRUE(play && stop && terminate);
  EXPECT_TRUE(holds(*m, library));
  EXPECT_TRUE(holds(*m, play));
  EXPECT_TRUE(holds(*m, stop));
  EXPECT_FALSE(holds(*m, terminate));
  bench.kill(*g);
  EXPECT_FALSE(test::sound_loaded());
  EXPECT_EQ(test::sound_count("GAUGESOUND_TERMINATE_CALLS"), 0);
  EXPECT_EQ(test::release_all_sound_references(), 0);
  test::make_sound_present(false);
}

}  // namespace
