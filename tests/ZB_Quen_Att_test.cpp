// ZB_Quen_Att: the two clamps of the horizon card, the card and mask artwork the
// sprite relies on, and the horizon as drawn for a pitch and a bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "host/core/image.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr core::Rgb kBlack{0, 0, 0}, kShow{1, 1, 1}, kGround{16, 16, 16};
// The card's centre and the window's, as pixel centres.
constexpr double kCx = 148.5, kCy = 157.5;

class Attitude : public test::GaugeTest {
 protected:
  Attitude() : GaugeTest({.module = "ZB_Quen_Att"}) {}
  core::Image draw(double pitch, double bank) {
    bench.variables.set(78, pitch);
    bench.variables.set(80, bank);
    core::Image img = picture();
    EXPECT_FALSE(g->faulted()) << g->fault;
    return img;
  }
  const core::RgbImage& bitmap(uint32_t id) {
    return pictures.get(*m, id, true, "bitmap")->source();
  }
};

// A display only: the mouse sends nothing.
TEST_F(Attitude, MouseSendsNothing) {
  click(148, 157);
  EXPECT_TRUE(bench.events.empty());
}

// Pitch and bank are each clamped to +-80 by their own callback; a NaN passes unchanged and
// the horizontal shift stays 0.
TEST_F(Attitude, PitchAndBankClampIndependently) {
  // clang-format off
  const struct { double pitch, bank, pitch_result, bank_result; } cases[] = {
      {0, 0, 0, 0},         {80, 30, 80, 30},        {80.5, 100, 80, 80},
      {-80, -120, -80, -80}, {-95, 5, -80, 5},        {10, -80.25, 10, -80},
      {79.75, 1e300, 79.75, 80}, {kNaN, 45, kNaN, 45}, {-12, kNaN, -12, kNaN},
  };
  // clang-format on
  for (auto c : cases) {
    bench.variables.set(78, c.pitch);
    bench.variables.set(80, c.bank);
    bench.frame(*g);
    ASSERT_FALSE(g->faulted()) << g->fault;
    const host::SlotResults& r = g->elements[1].results;
    EXPECT_EQ(r.horizontal, 0.0);
    EXPECT_TRUE(test::same(r.vertical, c.pitch_result))
        << "pitch " << c.pitch << " gave " << r.vertical;
    EXPECT_TRUE(test::same(r.rotation, c.bank_result))
        << "bank " << c.bank << " gave " << r.rotation;
    EXPECT_EQ(g->elements[1].element->image_flags, 0x87u);
  }
}

// The card: transparent sky above row 128, a white horizon on row 128, ground (16, 16, 16)
// below, and ladder marks every 10 degrees 14.1875 pixels apart, the card's travel for 10
// degrees of pitch.
TEST_F(Attitude, CardIsLaidOutForItsScale) {
  const core::RgbImage& c = bitmap(0x1200);
  ASSERT_EQ(c.width, 256);
  ASSERT_EQ(c.height, 256);
  for (int x : {0, 60, 200, 255}) {
    for (int y = 0; y < 128; ++y) ASSERT_EQ(c.at(x, y), kBlack) << x << "," << y;
    EXPECT_GT(std::min({c.at(x, 128).r, c.at(x, 128).g, c.at(x, 128).b}), 200) << x;
    for (int y = 129; y < 256; ++y) ASSERT_EQ(c.at(x, y), kGround) << x << "," << y;
  }
  // Each long mark's rows, weighted by how far they stand out from the half they lie in.
  constexpr int column = 128 + 12;
  for (int k = -8; k <= 8; ++k) {
    if (k == 0) continue;
    const double expected = 128.5 - k * 14.1875;
    double sum = 0, weight = 0;
    for (int y = int(expected) - 4; y <= int(expected) + 4; ++y) {
      const core::Rgb p = c.at(column, y);
      const double w = k > 0 ? (p == kBlack ? 0 : 255) : p.r - 16;  // the sky is transparent
      sum += w * (y + 0.5), weight += w;
    }
    ASSERT_GT(weight, 0) << k * 10 << " degrees";
    // Marks on the transparent sky are whole rows, so they centre to half a pixel.
    EXPECT_NEAR(sum / weight, expected, k > 0 ? 0.5 : 0.1) << k * 10 << " degrees";
  }
}

// The mask: the bezel window in exactly (1, 1, 1) around the white aircraft symbol, centred on
// the card's centre point, pure black outside the bezel.
TEST_F(Attitude, MaskWindowShowsTheCardAroundTheAircraftSymbol) {
  const core::RgbImage& mask = bitmap(0x1201);
  ASSERT_EQ(mask.width, 293);
  ASSERT_EQ(mask.height, 314);
  int window = 0, symbol = 0;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      const double r = std::hypot(x + 0.5 - kCx, y + 0.5 - kCy);
      const bool on_symbol = std::abs(y + 0.5 - kCy) < 18 && std::abs(x + 0.5 - kCx) < 78;
      if (r < 123 && !on_symbol) {
        ASSERT_EQ(mask.at(x, y), kShow) << x << "," << y;
        ++window;
      }
      if (on_symbol && mask.at(x, y).r > 200) ++symbol;
      if (r > 143 && std::hypot(x - 254.5, y - 263.5) > 16) {
        ASSERT_EQ(mask.at(x, y), kBlack) << x << "," << y;
      }
    }
  EXPECT_GT(window, 40000);
  EXPECT_GT(symbol, 400);
  EXPECT_EQ(mask.at(148, 157), (core::Rgb{255, 255, 252})) << "the symbol's centre";
  for (int x : {148 - 120, 148 + 120}) EXPECT_EQ(mask.at(x, 157), kShow);
  for (int y : {157 - 120, 157 + 120}) EXPECT_EQ(mask.at(148, y), kShow);
}

bool is_ground(core::Pixel p) {
  return core::red(p) == 16 && core::green(p) == 16 && core::blue(p) == 16;
}

// The horizon lies where the card, moved down by pitch x 1.41875 and turned clockwise on screen
// by the bank, puts its centre row: y = cy + dx tan(bank) + shift / cos(bank). Found in columns
// clear of the symbol's wings and the ladder, as the lowest row that is not plain ground.
TEST_F(Attitude, HorizonMovesWithPitchAndTiltsWithBank) {
  const struct {
    double pitch, bank;
  } cases[] = {{0, 0}, {10, 0}, {-10, 0}, {0, 30}, {10, 20}, {-20, -15}};
  for (auto c : cases) {
    const core::Image img = draw(c.pitch, c.bank);
    const double shift = c.pitch * 1.41875, t = c.bank * std::numbers::pi / 180;
    for (int dx : {-100, -96, 96, 100}) {
      SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " bank " << c.bank << " dx " << dx);
      const double y = kCy + dx * std::tan(t) + shift / std::cos(t);
      const int x = int(kCx) + dx;
      int row = int(kCy + std::sqrt(118.0 * 118 - dx * dx));
      ASSERT_TRUE(is_ground(img.at(x, row)));
      while (row > 0 && is_ground(img.at(x, row))) --row;
      EXPECT_NEAR(row + 0.5, y, 1.5);
      EXPECT_FALSE(is_ground(img.at(x, int(y) - 6))) << "sky above the horizon";
    }
  }
}

// In a dive the card's lower edge rises into the window and the face shows beyond it: there the
// face is ground, so that no sky shows below the horizon. Every window pixel below the horizon
// is the card's ground colour, but for the ladder in its column on the card; beyond the card's
// edge, ladder column included, there is nothing but ground. Above the horizon the face still
// shows its light sky.
TEST_F(Attitude, DiveShowsNoSkyBelowTheHorizon) {
  const core::RgbImage& mask = bitmap(0x1201);
  for (double pitch : {-10.0, -30.0, -45.0}) {
    SCOPED_TRACE(testing::Message() << "pitch " << pitch);
    const core::Image img = draw(pitch, 0);
    const double horizon = kCy + pitch * 1.41875, edge = horizon + 128;
    int below = 0, beyond = 0, sky = 0, dark_sky = 0, wrong = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        if (!(mask.at(x, y) == kShow)) continue;
        const double cy = y + 0.5, cx = x + 0.5;
        if (cy < horizon - 3 && std::abs(cx - kCx) > 40) {
          const core::Pixel p = img.at(x, y);
          ++sky;
          if (std::min({core::red(p), core::green(p), core::blue(p)}) <= 90) ++dark_sky;
        }
        if (cy < horizon + 2 || (cy < edge + 1 && std::abs(cx - kCx) <= 40)) continue;
        ++(cy > edge ? beyond : below);
        if (!is_ground(img.at(x, y)) && ++wrong <= 5)
          ADD_FAILURE() << "not ground at " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(dark_sky, 0);
    EXPECT_GT(below, 10000);
    EXPECT_GT(sky, 1500);
    if (pitch == -45) { EXPECT_GT(beyond, 5000) << "the window beyond the card's edge"; }
  }
}

// Outside the window the picture is the bezel's and the plate's, whatever the card does.
TEST_F(Attitude, CardShowsOnlyThroughTheWindow) {
  const core::Image level = draw(0, 0), moved = draw(-60, 70);
  ASSERT_EQ(level.width, 294);
  ASSERT_EQ(level.height, 315);
  int differing = 0;
  for (int y = 0; y < level.height; ++y)
    for (int x = 0; x < level.width; ++x) {
      const double r = std::hypot(x + 0.5 - kCx, y + 0.5 - kCy);
      if (r > 127)
        ASSERT_EQ(level.at(x, y), moved.at(x, y)) << x << "," << y;
      else if (level.at(x, y) != moved.at(x, y))
        ++differing;
    }
  EXPECT_GT(differing, 10000);
}

}  // namespace
