// ZB_Quen_RMI: its bitmaps, the marker formula and the refresh of its inputs, the knob, and the
// picture: card, pointers and marker where the state puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "navigation/ZB_Quen_RMI/rmi.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr uint32_t kHeading = 81, kBearing1 = 39, kBearing2 = 59, kSetDirection = 107;
constexpr uint32_t kUpEvent = 65879, kDownEvent = 65880;
enum Chain { kFace, kCard, kSingleBar, kDoubleBar, kMarker };

class Rmi : public test::GaugeTest {
 protected:
  Rmi() : GaugeTest({.module = "ZB_Quen_RMI"}) {}
  double marker(double set, double heading) {
    bench.variables.set(kSetDirection, set);
    bench.variables.set(kHeading, heading);
    bench.frame(*g);
    return result(kMarker);
  }
};

// The bearing pointers share the standard callback; the marker has its own formula.
TEST_F(Rmi, BearingPointersShareTheirCallbackAndTheMarkerHasItsOwn) {
  EXPECT_EQ(element<Needle>(kSingleBar).callback, element<Needle>(kDoubleBar).callback);
  EXPECT_NE(element<Needle>(kMarker).callback, element<Needle>(kSingleBar).callback);
}

TEST_F(Rmi, BitmapsHaveTheirIdsSizesAndDepth) {
  namespace r = rmi;
  test::expect_bitmaps(*m, {{r::kFaceId, r::kWidth, r::kHeight, 8},
                            {r::kCardId, r::kWidth, r::kHeight, 8},
                            {r::kCardMaskId, r::kWidth, r::kHeight, 8},
                            {r::kSingleBarId, r::kSingleBar.width, r::kSingleBar.height, 8},
                            {r::kDoubleBarId, r::kDoubleBar.width, r::kDoubleBar.height, 8},
                            {r::kMarkerId, r::kMarker.width, r::kMarker.height, 8}});
}

core::RgbImage source(host::Module& m, uint32_t id) {
  host::PictureCache pictures;
  return pictures.get(m, id, false, "test")->source();
}

// The card shows through a near-black disc about 113 pixels across, centred on about (66, 65);
// everything around it is pure black.
TEST_F(Rmi, CardMaskIsANearBlackDisc) {
  const core::RgbImage mask = source(*m, 0x1601);
  int xmin = 1000, xmax = -1, ymin = 1000, ymax = -1;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      const core::Rgb p = mask.at(x, y);
      ASSERT_TRUE((p == core::Rgb{0, 0, 0} || p == core::Rgb{1, 1, 1})) << x << "," << y;
      if (p == core::Rgb{1, 1, 1})
        xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y),
        ymax = std::max(ymax, y);
    }
  EXPECT_NEAR(xmax - xmin + 1, 113, 1);
  EXPECT_NEAR(ymax - ymin + 1, 113, 1);
  EXPECT_NEAR((xmin + xmax) / 2.0, 66, 1);
  EXPECT_NEAR((ymin + ymax) / 2.0, 65, 1);
  EXPECT_TRUE(mask.at(66, 65) == (core::Rgb{1, 1, 1}));
  EXPECT_TRUE(mask.at(66 + 48, 65 + 20) == (core::Rgb{1, 1, 1}));  // a disc, not a square
  EXPECT_TRUE(mask.at(66 + 48, 65 + 48) == (core::Rgb{0, 0, 0}));
}

// The marker bitmap is transparent but for a magenta triangle in columns 54 to 59 whose tip
// points back towards the pivot.
TEST_F(Rmi, MarkerIsAMagentaTriangleAtTheOuterEnd) {
  const core::RgbImage marker = source(*m, 0x1300);
  std::vector<int> height(marker.width, 0);
  for (int y = 0; y < marker.height; ++y)
    for (int x = 0; x < marker.width; ++x) {
      const core::Rgb p = marker.at(x, y);
      ASSERT_TRUE((p == core::Rgb{0, 0, 0} || p == core::Rgb{255, 0, 255})) << x << "," << y;
      if (p.r) ++height[x];
    }
  for (int x = 0; x < 54; ++x) EXPECT_EQ(height[x], 0) << x;
  EXPECT_GT(height[54], 0);
  for (int x = 55; x < 60; ++x) EXPECT_GE(height[x], height[x - 1]) << x;
  EXPECT_GE(height[59], 5);
}

// The set direction relative to the heading, clockwise from the top, in [0, 360).
TEST_F(Rmi, MarkerShowsTheSetDirectionRelativeToTheHeading) {
  // clang-format off
  const struct { double set, heading, expected; } cases[] = {
      {0, 0, 0},      {10, 350, 20},   {0, 90, 270},     {90, 0, 90},
      {350, 10, 340}, {123.25, 123.25, 0}, {359.5, 0, 359.5}, {0, 359.5, 0.5},
      // Outside 0..360, and large: brought round exactly.
      {750, 0, 30},   {-30, 0, 330},   {0, -450, 90},    {0, 360, 0},
      {1e9, 0, 280},  {0, 1e9, 80},    {2.5e17, 17, 120}, {5e15 + 0.5, 0, 320},
      {1e300, 0, 0},  {-1e300, 0, 0},
      // (360 + set) - heading in that order, each step rounded as a double.
      {0.1, 0.3, (360.0 + 0.1) - 0.3},
      // Just below a whole turn stays below it; just below zero comes round to the top.
      {-1e-13, 0, 360 - 1e-13}, {-360, 1e-20, 0},
  };
  // clang-format on
  for (auto c : cases) {
    const double r = marker(c.set, c.heading);
    EXPECT_EQ(r, c.expected) << "set " << c.set << " heading " << c.heading;
    EXPECT_FALSE(std::signbit(r)) << "set " << c.set << " heading " << c.heading;
    EXPECT_TRUE(r >= 0 && r < 360) << "set " << c.set << " heading " << c.heading;
  }
  EXPECT_TRUE(element<Needle>(kMarker).header.image_flags & image_flags::kBright);
}

TEST_F(Rmi, MarkerOfNaNIsNaNAndOfInfinityNaN) {
  // clang-format off
  const struct { double set, heading; } cases[] = {
      {kNaN, 0}, {0, kNaN}, {kNaN, kNaN}, {kInf, 0}, {-kInf, 0}, {0, kInf}, {0, -kInf}, {kInf, kInf},
  };
  // clang-format on
  for (auto c : cases)
    EXPECT_TRUE(std::isnan(marker(c.set, c.heading))) << c.set << " " << c.heading;
  EXPECT_FALSE(g->faulted()) << g->fault;
  EXPECT_EQ(marker(10, 350), 20);  // and the next finite input is fine again
}

// Until the gauge refreshes its own two variables the marker reads them as 0, whatever the
// needle's own binding (token 107 too) holds.
TEST_F(Rmi, MarkerBeforeTheFirstRefreshReadsItsOwnVariablesNotTheNeedles) {
  Needle* needle = &element<Needle>(kMarker);
  for (double own : {0.0, 200.0, kNaN}) {
    needle->var.value = own;
    EXPECT_EQ(needle->callback(needle), 0.0) << own;
  }
  EXPECT_TRUE(needle->header.image_flags & image_flags::kBright);

  // The host refreshing only the needle's binding changes nothing either.
  test::ServiceLog unanswered(bench, false);
  bench.variables.set(kSetDirection, 200);
  bench.variables.set(kHeading, 30);
  bench.frame(*g);
  EXPECT_EQ(needle->var.value, 200);
  EXPECT_EQ(result(kMarker), 0.0);
}

// At every PreUpdate the gauge looks up the set direction, then the heading, through two
// variables of its own; no other service looks anything up.
TEST_F(Rmi, PreUpdateRefreshesSetDirectionThenHeading) {
  for (bool sound : {false, true}) {
    SCOPED_TRACE(sound ? "sound library present" : "sound library missing");
    test::make_sound_present(sound);
    test::ServiceLog log(bench);
    for (ServiceId id :
         {ServiceId::PreInstall, ServiceId::PreInitialize, ServiceId::PreDraw, ServiceId::PreKill})
      test::service(bench, *g, id);
    for (int32_t unknown : {0, 7, -1}) bench.service(*g, unknown);
    bench.initialize(*g);
    EXPECT_TRUE(log.lookups().empty());

    bench.variables.set(kSetDirection, 100);
    bench.variables.set(kHeading, 40);
    bench.frame(*g);
    std::vector<test::ServiceLog::Call> lookups = log.lookups();
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(lookups[0].token, kSetDirection);
    EXPECT_EQ(lookups[1].token, kHeading);
    EXPECT_NE(lookups[0].var, lookups[1].var);
    for (const auto& l : lookups)
      for (int i : {kCard, kSingleBar, kDoubleBar, kMarker}) {
        const auto* begin = reinterpret_cast<const char*>(g->elements[i].element);
        const auto* at = reinterpret_cast<const char*>(l.var);
        EXPECT_FALSE(at >= begin && at < begin + (i == kCard ? sizeof(Sprite) : sizeof(Needle)))
            << "a standalone variable, not the binding of element " << i;
      }
    EXPECT_EQ(lookups[0].var->value, 100);
    EXPECT_EQ(lookups[1].var->value, 40);
    EXPECT_EQ(result(kMarker), 60);

    bench.frame(*g);
    lookups = log.lookups();
    ASSERT_EQ(lookups.size(), 4u);
    EXPECT_EQ(lookups[2].var, lookups[0].var);
    EXPECT_EQ(lookups[3].var, lookups[1].var);
  }
  test::make_sound_present(false);
  test::release_all_sound_references();
}

// The card and both bearing pointers hand their variables over as they are.
TEST_F(Rmi, CardAndPointersPassTheirValuesThrough) {
  const double values[] = {0, 90, 359, 360, -5, 725.5, -0.0, 1e300, kInf, kNaN};
  for (double v : values) {
    bench.variables.set(kHeading, v);
    bench.variables.set(kBearing1, v);
    bench.variables.set(kBearing2, v);
    bench.frame(*g);
    const double got[] = {result(kCard, 2), result(kSingleBar), result(kDoubleBar)};
    for (double r : got) EXPECT_EQ(std::memcmp(&r, &v, sizeof v), 0) << v << " gave " << r;
    EXPECT_EQ(result(kCard, 0), 0.0);
    EXPECT_EQ(result(kCard, 1), 0.0);
  }
  for (int i : {kCard, kSingleBar, kDoubleBar})
    EXPECT_TRUE(g->elements[i].element->image_flags & image_flags::kBright) << i;
}

TEST_F(Rmi, KnobHalvesSendTheirEventsOnClickAndWhileHeld) {
  // clang-format off
  const struct { int x, y; uint32_t event; } clicks[] = {
      {121, 105, kUpEvent},   {132, 129, kUpEvent},   {126, 117, kUpEvent},
      {105, 104, kDownEvent}, {117, 129, kDownEvent}, {110, 117, kDownEvent},
  };
  // clang-format on
  for (auto c : clicks) {
    bench.events.clear();
    click(c.x, c.y);
    ASSERT_EQ(bench.events.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(bench.events[0].id, c.event);
    EXPECT_EQ(bench.events[0].value, 0u);
  }
  // Held: the press and then one more at every repeat interval, all of the same event.
  for (auto [x, event] : {std::pair{126, kUpEvent}, {110, kDownEvent}}) {
    bench.events.clear();
    bench.press(*g, x, 117);
    bench.advance(3.5 * core::kRepeatInterval);
    bench.release(*g);
    bench.advance(2 * core::kRepeatInterval);
    ASSERT_EQ(bench.events.size(), 4u);
    for (const auto& e : bench.events) {
      EXPECT_EQ(e.id, event);
      EXPECT_EQ(e.value, 0u);
    }
  }
  // Neither the strip between the halves nor anything outside the knob sends anything.
  bench.events.clear();
  for (int x : {118, 119, 120}) {
    for (int y : {104, 110, 117, 129}) {
      bench.press(*g, x, y);
      bench.advance(3 * core::kRepeatInterval);
      bench.release(*g);
    }
  }
  for (auto [x, y] : {std::pair{121, 104}, {133, 117}, {126, 130}, {104, 117}, {67, 67}, {5, 5}})
    click(x, y);
  EXPECT_TRUE(bench.events.empty());
}

// With the simulator answering, holding a half of the knob steps the set direction a degree at
// a time, round through north, and the marker follows.
class RmiResponse : public test::GaugeTest {
 protected:
  RmiResponse() : GaugeTest({.module = "ZB_Quen_RMI", .response_model = true}) {}
};

TEST_F(RmiResponse, HoldingTheKnobTurnsTheMarker) {
  bench.variables.set(kSetDirection, 358);
  bench.variables.set(kHeading, 0);
  bench.press(*g, 126, 117);
  bench.advance(3.5 * core::kRepeatInterval);
  bench.release(*g);
  bench.frame(*g);
  EXPECT_EQ(bench.variables.get(kSetDirection), 2);
  EXPECT_EQ(result(kMarker), 2);

  bench.variables.set(kHeading, 90);
  bench.press(*g, 110, 117);
  bench.advance(2.5 * core::kRepeatInterval);
  bench.release(*g);
  bench.frame(*g);
  EXPECT_EQ(bench.variables.get(kSetDirection), 359);
  EXPECT_EQ(result(kMarker), 269);
}

// ---- The picture ---------------------------------------------------------------------------

constexpr double kCx = 67.5, kCy = 67.5;  // the centre of pixel (67, 67): card and pivots

double luminance(core::Pixel p) {
  return 0.3 * core::red(p) + 0.59 * core::green(p) + 0.11 * core::blue(p);
}

// Degrees clockwise from the top of the gauge to the mean of the pixels `which` picks beyond
// r_min from the centre.
template <typename Pick>
double direction_of(const core::Image& img, double r_min, Pick which) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const double dx = x + 0.5 - kCx, dy = y + 0.5 - kCy;
      if (std::hypot(dx, dy) < r_min || !which(x, y)) continue;
      sx += dx, sy += dy, ++n;
    }
  if (n == 0) return kNaN;
  const double d = std::atan2(sx, -sy) * 180 / std::numbers::pi;
  return d < 0 ? d + 360 : d;
}

// The smallest angle between two directions in degrees.
double apart(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360 - d);
}

class RmiPicture : public Rmi {
 protected:
  core::Image render(double heading, double bearing1, double bearing2, double set) {
    bench.variables.set(kHeading, heading);
    bench.variables.set(kBearing1, bearing1);
    bench.variables.set(kBearing2, bearing2);
    bench.variables.set(kSetDirection, set);
    return picture();
  }
};

// A pointer's head (beyond the reach of its tail, 41 pixels) lies in the direction of its bearing:
// a NaN draws no pointer, so the pixels that change are the pointer's.
TEST_F(RmiPicture, PointersPointAtTheirBearings) {
  for (int pointer : {0, 1}) {
    const core::Image none = render(0, kNaN, kNaN, kNaN);
    for (double bearing : {0.0, 90.0, 180.0, 270.0, 359.0, 45.0}) {
      const core::Image img =
          pointer == 0 ? render(0, bearing, kNaN, kNaN) : render(0, kNaN, bearing, kNaN);
      const double d =
          direction_of(img, 42.5, [&](int x, int y) { return img.at(x, y) != none.at(x, y); });
      EXPECT_LT(apart(d, bearing), 2.0)
          << (pointer ? "double bar" : "single bar") << " at " << bearing << " points " << d;
    }
  }
}

// The card turns with the heading so that the heading's figure comes under the lubber mark:
// of all turns in steps of 5 degrees, what lies under the mark at heading H matches best what
// lies H degrees clockwise from it at heading 0.
TEST_F(RmiPicture, CardBringsTheHeadingUnderTheLubberMark) {
  const core::Image north = render(0, kNaN, kNaN, kNaN);
  // Mean difference between the figures under the mark in `img` and those `turn` degrees
  // clockwise round in `north`.
  auto mismatch = [&](const core::Image& img, int turn) {
    const double t = turn * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 67; ++y)
      for (int x = 0; x < 133; ++x) {
        const double dx = x + 0.5 - kCx, dy = y + 0.5 - kCy, r = std::hypot(dx, dy);
        if (r < 28 || r > 47 || std::abs(dx) > 14) continue;
        const int sx = int(std::floor(kCx + c * dx - s * dy)),
                  sy = int(std::floor(kCy + s * dx + c * dy));
        sum += std::abs(luminance(img.at(x, y)) - luminance(north.at(sx, sy)));
        ++n;
      }
    return sum / n;
  };
  for (int heading : {0, 30, 75, 120, 210, 300}) {
    const core::Image img = render(heading, kNaN, kNaN, kNaN);
    int best = -1;
    double least = INFINITY;
    for (int turn = 0; turn < 360; turn += 5)
      if (const double d = mismatch(img, turn); d < least) least = d, best = turn;
    EXPECT_EQ(best, heading);
  }
}

// The magenta marker stands at the set direction relative to the heading, also where the sum
// of the two runs past a whole turn.
TEST_F(RmiPicture, MarkerStandsAtTheSetDirectionOnTheCard) {
  // clang-format off
  const struct { double set, heading, relative; } cases[] = {
      {120, 75, 45}, {10, 350, 20}, {90, 0, 90}, {0, 90, 270}, {200, 20, 180}, {0, 0, 0}, {355, 0, 355},
  };
  // clang-format on
  for (auto c : cases) {
    const core::Image img = render(c.heading, kNaN, kNaN, c.set);
    const double d = direction_of(img, 40, [&](int x, int y) {
      const core::Pixel p = img.at(x, y);
      return core::red(p) > 160 && core::blue(p) > 160 && core::green(p) < 90;
    });
    EXPECT_LT(apart(d, c.relative), 2.5)
        << "set " << c.set << " heading " << c.heading << ": " << d;
  }
}

}  // namespace
