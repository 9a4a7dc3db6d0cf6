// r52_egt: its records and bitmaps (the one 24-bit face), the needle formula that never sets
// Bright, and the reduced service template: its sound binding, balanced whatever the sequence,
// and no call into the panel services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/win32/scene.h"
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

class Egt : public testing::Test {
 protected:
  void SetUp() override {
    test::make_sound_present(false);
    m = &bench.load(test::gauge_path("r52_egt"));
    g = &bench.create(*m);
  }
  const Needle& needle() const { return *reinterpret_cast<const Needle*>(g->elements[1].element); }

  host::Workbench bench;
  host::Module* m = nullptr;
  host::GaugeInstance* g = nullptr;
};

TEST_F(Egt, RecordsAreTheGauge) {
  const GaugeHeader* h = g->header;
  test::expect_header(*g, "r52_egt", 2);
  ASSERT_EQ(g->elements.size(), 2u);
  const ElementHeader* face = g->elements[0].element;
  EXPECT_EQ(face->kind, ElementKind::StaticImage);
  EXPECT_EQ(face->bitmap_id, 0x100u);
  EXPECT_EQ(face->position.x, 0);
  EXPECT_EQ(face->position.y, 0);
  EXPECT_EQ(face->image_flags, 0x83u);

  const Needle& n = needle();
  EXPECT_EQ(n.header.kind, ElementKind::Needle);
  EXPECT_EQ(n.header.bitmap_id, 0x1100u);
  EXPECT_EQ(n.header.position.x, 149);
  EXPECT_EQ(n.header.position.y, 97);
  EXPECT_EQ(n.header.offset.x, 35);
  EXPECT_EQ(n.header.offset.y, 9);
  EXPECT_EQ(n.header.image_flags, 0x83u);
  EXPECT_EQ(n.header.children, nullptr);
  EXPECT_NE(n.header.failures, face->failures);
  EXPECT_EQ(n.header.failures[0].key, 0u);
  EXPECT_EQ(n.var.token, 567u);
  ASSERT_EQ(n.rows, 2u);
  EXPECT_EQ(n.table[0].x, 92);
  EXPECT_EQ(n.table[0].y, 176);
  EXPECT_EQ(n.table[0].value, 0.0);
  EXPECT_EQ(n.table[1].x, 92);
  EXPECT_EQ(n.table[1].y, 22);
  EXPECT_EQ(n.table[1].value, 10.0);

  // No tooltip, no controls.
  const MouseArea* a = h->mouse_areas;
  EXPECT_EQ(a[0].kind, MouseAreaKind::Parent);
  EXPECT_EQ(a[1].kind, MouseAreaKind::EndParent);
  EXPECT_EQ(a[2].kind, MouseAreaKind::EndOfList);
  EXPECT_TRUE(g->tooltip.empty());
  EXPECT_TRUE(g->areas.empty());
}

TEST_F(Egt, BitmapsHaveTheirIdsSizesAndDepths) {
  const struct { unsigned id; int width, height, bits; } bitmaps[] = {
      {0x100, 200, 200, 24}, {0x1100, 120, 20, 8}};
  for (auto b : bitmaps) {
    SCOPED_TRACE(b.id);
    auto info = test::bitmap_info(*m, b.id);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, b.width);
    EXPECT_EQ(info->height, b.height);
    EXPECT_EQ(info->bits, b.bits);
  }
}

// ((v - 492) * 5) / 900, then above 10 gives 10, else below 0 gives 0, so NaN passes; the image
// flags stay as loaded on every call.
TEST_F(Egt, NeedleIsHundredsOfDegreesCelsius) {
  const struct { double rankine, out; } exact[] = {
      {492, 0},     {672, 1},     {1392, 5},  {2292, 10},    {1572, 6},  {582, 0.5},
      {2292.5, 10}, {1e9, 10},    {kInf, 10}, {491.99, 0},   {0, 0},     {-1e9, 0},
      {-kInf, 0},   {kNaN, kNaN},
  };
  bench.start(*g);
  for (auto c : exact) {
    bench.variables.set(567, c.rankine);
    bench.frame(*g);
    const double out = g->elements[1].results.value;
    if (std::isnan(c.out)) {
      EXPECT_TRUE(std::isnan(out)) << out;
    } else {
      EXPECT_EQ(out, c.out) << "egt " << c.rankine;
    }
    EXPECT_EQ(needle().header.image_flags, 0x83u) << "egt " << c.rankine;
  }
  for (double rankine : {500.0, 1000.0, 1234.5, 2291.0}) {
    bench.variables.set(567, rankine);
    bench.frame(*g);
    EXPECT_DOUBLE_EQ(g->elements[1].results.value, ((rankine - 492) * 5) / 900) << rankine;
  }
}

// Its needle is never Bright, so at night it is drawn dimmed, not lit.
TEST_F(Egt, NeedleIsDimmedAtNight) {
  bench.start(*g);
  bench.variables.set(567, 1572);  // 6 on the dial
  host::settle(bench, *g);
  const gauge::Mark rows[] = {{92, 176, 0}, {92, 22, 10}};
  const double a = gauge::needle_angle(rows, {149, 97}, g->elements[1].results.value);
  const int x = int(std::lround(149 + 50 * std::cos(a))), y = int(std::lround(97 + 50 * std::sin(a)));
  host::PictureCache pictures;
  auto red_at = [&](core::Lighting lighting) {
    core::Image img = core::render(host::make_scene(*g, pictures, lighting));
    return core::red(img.at(x, y));
  };
  EXPECT_GT(red_at(core::Lighting::Day), 200);  // on the white needle
  EXPECT_LT(red_at(core::Lighting::Night), 60);
  EXPECT_EQ(needle().header.image_flags & image_flags::kBright, 0u);
  // With no value the needle is not drawn at all.
  bench.variables.set(567, kNaN);
  host::settle(bench, *g);
  EXPECT_LT(red_at(core::Lighting::Day), 100);
}

// Cold, the needle rests on the 0 mark: there and up to 1 it hides neither the 0 figure nor the
// unit. Each box holds its white ink and no ink lies on its border, so it frames the whole
// figure; a NaN draws no needle, so the pixels that change are the needle's.
TEST_F(Egt, NeedleFromZeroToOneLeavesTheZeroFigureAndTheUnitClear) {
  struct Box {
    const char* what;
    int x0, y0, x1, y1;  // inclusive
  };
  const Box boxes[] = {{"0 figure", 113, 155, 121, 166}, {"unit", 129, 134, 177, 143}};
  bench.start(*g);
  host::PictureCache pictures;
  auto render = [&](double rankine) {
    bench.variables.set(567, rankine);
    host::settle(bench, *g);
    return core::render(host::make_scene(*g, pictures, core::Lighting::Day));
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
  }
  for (double reading : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const core::Image img = render(492 + reading * 180);
    int needle = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) needle += img.at(x, y) != none.at(x, y);
    ASSERT_GT(needle, 300) << reading;
    for (const Box& b : boxes)
      for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
          ASSERT_EQ(img.at(x, y), none.at(x, y)) << "at " << reading << " the needle covers the "
                                                 << b.what << " at " << x << "," << y;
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

// Only PreInitialize and PreKill do anything, whatever the extra word: PreUpdate binds nothing.
TEST_F(Egt, IgnoresEveryOtherService) {
  test::make_sound_present(true);
  test::reset_sound_counts();
  const std::vector<uint8_t> before = test::writable_memory(*m);
  for (int32_t id : {0, 1, 2, 3, 5, 6, 7, 10, 11, 13, 99, -1})
    for (uint32_t extra : {0u, 1u, 0xffffffffu}) bench.service(*g, id, extra);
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

struct Scenario {
  const char* name;
  bool present;          // the library can be found on the search path
  bool held_by_another;  // someone else holds one reference throughout
  // Steps on instances A and B: iA PreInitialize, uA PreUpdate, kA PreKill; "L" / "U": the
  // library is loaded / not loaded at that point.
  const char* steps;
};

constexpr Scenario kScenarios[] = {
    {"alone", true, false, "iA L uA L kA U"},
    {"update binds nothing", true, false, "uA U uA U kA U"},
    {"initialised twice, killed once", true, false, "iA iA iA L kA U"},
    {"kill before any initialisation", true, false, "kA U"},
    {"kill before any initialisation, held", true, true, "kA L"},
    {"killed twice, held", true, true, "iA kA kA L"},
    {"initialised again after a kill", true, false, "iA kA U iA L uA kA U"},
    {"two instances", true, false, "iA iB L kA U iB L kB U"},
    {"two instances, held", true, true, "iA iB kA kB L"},
    {"absent", false, false, "iA U uA U kA U"},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name << ": " << s.steps; }

class EgtSound : public testing::TestWithParam<Scenario> {};

// The library's reference count is as it was found once the gauge has gone, and
// "TerminateSounds", "GaugePlaySound" and "GaugeStopSound" are never called.
TEST_P(EgtSound, KeepsTheReferenceCountBalanced) {
  const Scenario& s = GetParam();
  test::make_sound_present(s.present);
  test::reset_sound_counts();
  ASSERT_FALSE(test::sound_loaded());
  if (s.held_by_another) {
    test::make_sound_present(true);
    ASSERT_TRUE(LoadLibraryA("GaugeSound"));
    test::make_sound_present(s.present);
  }
  {
    host::Workbench bench;
    auto& m = bench.load(test::gauge_path("r52_egt"));
    host::GaugeInstance* instances[2] = {&bench.create(m), &bench.create(m)};
    std::istringstream steps(s.steps);
    for (std::string step; steps >> step;) {
      SCOPED_TRACE(step);
      if (step == "L") { EXPECT_TRUE(test::sound_loaded()); continue; }
      if (step == "U") { EXPECT_FALSE(test::sound_loaded()); continue; }
      host::GaugeInstance& g = *instances[step[1] - 'A'];
      bench.service(g, step[0] == 'i' ? 4 : step[0] == 'u' ? 6 : 12);
      ASSERT_FALSE(g.faulted()) << g.fault;
    }
  }
  EXPECT_EQ(test::sound_count("GAUGESOUND_TERMINATE_CALLS"), 0);
  EXPECT_EQ(test::sound_count("GAUGESOUND_PLAY_CALLS") + test::sound_count("GAUGESOUND_STOP_CALLS"), 0);
  EXPECT_EQ(test::release_all_sound_references(), s.held_by_another ? 1 : 0);
  test::make_sound_present(false);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EgtSound, testing::ValuesIn(kScenarios),
                         [](const auto& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c; ++c)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return n;
                         });

}  // namespace
