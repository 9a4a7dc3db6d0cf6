// ZB_Quen_FuelQty: its bitmaps, the clamped needle, and the life of the named
// variable "oilleft" that the gauge publishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine_fuel/ZB_Quen_FuelQty/fuel_qty.h"
#include "tests/support.h"

namespace {

using namespace gauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class FuelQty : public test::GaugeTest {
 protected:
  FuelQty() : GaugeTest({.module = "ZB_Quen_FuelQty", .start = false}) {}
  const Needle& needle() const { return element<Needle>(1); }
};

TEST_F(FuelQty, BitmapsHaveTheirIdsSizesAndDepths) {
  using namespace fuel_qty;
  test::expect_bitmaps(
      *m, {{kFaceId, kFaceSize, kFaceSize, 8}, {kNeedleId, kNeedleWidth, kNeedleHeight, 8}});
}

// The quantity held to 0..53486, tested above before below, so NaN passes; Bright from the
// first call on.
TEST_F(FuelQty, NeedleIsTheClampedQuantity) {
  // clang-format off
  const struct { double in, out; } cases[] = {
      {0, 0},           {53486, 53486}, {53486.5, 53486}, {1e12, 53486}, {kInf, 53486},
      {-0.5, 0},        {-kInf, 0},     {34230, 34230},   {0.25, 0.25},  {53485.75, 53485.75},
      {kNaN, kNaN},
  };
  // clang-format on
  bench.start(*g);
  EXPECT_EQ(needle().header.image_flags, 0x83u);
  for (auto c : cases) {
    bench.variables.set(791, c.in);
    bench.frame(*g);
    EXPECT_TRUE(test::same(result(1), c.out)) << "fuel " << c.in << " gave " << result(1);
    EXPECT_EQ(needle().header.image_flags, 0x87u) << "fuel " << c.in;
  }
}

TEST_F(FuelQty, InstallPublishesOilleftAndNothingElse) {
  test::make_sound_present(true);
  test::reset_sound_counts();
  {
    test::ServiceLog log(bench);
    bench.install(*g);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].what, "register oilleft");
    EXPECT_EQ(log.calls[0].type, 0x13u);
  }
  EXPECT_FALSE(test::sound_loaded());  // the sound library is not bound at install
  ASSERT_TRUE(bench.named_vars().contains("oilleft"));
  const auto& var = bench.named_vars().at("oilleft");
  EXPECT_EQ(var.type, 0x13u);
  EXPECT_EQ(var.module, "ZB_Quen_FuelQty");
  EXPECT_EQ(bench.named_value("oilleft"), 0.0);
  bench.kill(*g);
  EXPECT_EQ(test::release_all_sound_references(), 0);
  test::make_sound_present(false);
}

// Others read and write the cell through the host; the gauge itself leaves it alone, and the
// kill withdraws the name without clearing the cell.
TEST_F(FuelQty, OilleftBelongsToWhoeverWritesIt) {
  bench.start(*g);
  bench.frame(*g);
  EXPECT_EQ(bench.named_value("oilleft"), 0.0);
  ASSERT_TRUE(bench.set_named_value("oilleft", 1234.5));
  for (double fuel : {0.0, 20000.0, 60000.0}) {
    bench.variables.set(791, fuel);
    bench.frame(*g);
    EXPECT_EQ(bench.named_value("oilleft"), 1234.5);
  }
  EXPECT_EQ(result(1), 53486);  // the needle does not read the cell
  auto* cell = static_cast<const double*>(bench.named_vars().at("oilleft").cell);
  bench.kill(*g);
  EXPECT_FALSE(g->faulted()) << g->fault;
  EXPECT_FALSE(bench.named_vars().contains("oilleft"));
  EXPECT_FALSE(bench.named_value("oilleft").has_value());
  EXPECT_EQ(*cell, 1234.5);
}

// At the withdrawal the sounds are terminated and the library released already.
TEST_F(FuelQty, KillWithdrawsOilleftAsItsLastStep) {
  test::make_sound_present(true);
  test::reset_sound_counts();
  bench.start(*g);
  bench.frame(*g);
  ASSERT_TRUE(test::sound_loaded());
  {
    test::ServiceLog log(bench);
    bench.kill(*g);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].what, "unregister oilleft");
    EXPECT_EQ(log.calls[0].terminates, 1);
    EXPECT_FALSE(log.calls[0].sound_loaded);
  }
  EXPECT_FALSE(bench.named_vars().contains("oilleft"));
  EXPECT_EQ(test::release_all_sound_references(), 0);
  test::make_sound_present(false);
}

TEST_F(FuelQty, KillWithdrawsOilleftEvenWithoutInstall) {
  for (const char* steps : {"kill", "initialize, frame, kill"}) {
    SCOPED_TRACE(steps);
    host::GaugeInstance& other = bench.create(*m);
    test::ServiceLog log(bench);
    if (std::string(steps) != "kill") {
      bench.initialize(other);
      bench.frame(other);
    }
    bench.kill(other);
    EXPECT_FALSE(other.faulted()) << other.fault;
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].what, "unregister oilleft");
  }
}

// One needle, drawn along the row of its value: on the 0 mark when empty, on the 50 mark when
// full, not at all for NaN.
TEST_F(FuelQty, PictureFollowsTheQuantity) {
  bench.start(*g);
  // A point of the face 70 pixels out from the pivot towards each mark.
  auto towards = [](gauge::Mark mark) {
    const gauge::Point pivot = fuel_qty::kPivot;
    const double dx = mark.x - pivot.x, dy = mark.y - pivot.y, d = std::hypot(dx, dy);
    return std::pair{int(std::lround(pivot.x + 70 * dx / d)),
                     int(std::lround(pivot.y + 70 * dy / d))};
  };
  const auto empty_mark = towards(fuel_qty::kMarks[0]), full_mark = towards(fuel_qty::kMarks[1]);
  auto white_at = [&](std::pair<int, int> p, core::Lighting lighting = core::Lighting::Day) {
    const core::Image img = picture(lighting);
    int brightest = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        brightest = std::max<int>(brightest, core::red(img.at(p.first + dx, p.second + dy)));
    return brightest;
  };
  // clang-format off
  const struct { double fuel; bool on_empty, on_full; } cases[] = {
      {0, true, false}, {-100, true, false}, {53486, false, true}, {99999, false, true},
      {kNaN, false, false}};
  for (auto c : cases) {
    SCOPED_TRACE(c.fuel);
    bench.variables.set(791, c.fuel);
    EXPECT_EQ(white_at(empty_mark) > 200, c.on_empty);
    EXPECT_EQ(white_at(full_mark) > 200, c.on_full);
  }
  // The needle is lit at night.
  bench.variables.set(791, 0);
  EXPECT_GT(white_at(empty_mark, core::Lighting::Night), 200);
}

// The legend stands in the gap between the 0 and 50 marks, where the needle never passes: at no
// quantity does it cover a pixel of "TOTAL", "FUEL QTY" or the unit. Each box holds its white
// ink and no ink lies on its border, so it frames the whole line; a NaN draws no needle.
TEST_F(FuelQty, NeedleNeverCoversTheLegend) {
  struct Box {
    const char* what;
    int x0, y0, x1, y1;  // inclusive
  };
  // clang-format on
  const Box boxes[] = {{"TOTAL", 130, 199, 170, 209},
                       {"FUEL QTY", 107, 249, 192, 265},
                       {"unit", 123, 270, 177, 280}};
  bench.start(*g);
  auto render = [&](double fuel) {
    bench.variables.set(791, fuel);
    return picture();
  };
  const core::Image none = render(kNaN);
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.what);
    int inside = 0, border = 0;
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x)
        (x == b.x0 || x == b.x1 || y == b.y0 || y == b.y1 ? border : inside) +=
            core::red(none.at(x, y)) > 150;
    EXPECT_GT(inside, 40);
    EXPECT_EQ(border, 0);
  }
  for (int step = 0; step <= 50; ++step) {
    const double fuel = 53486.0 * step / 50;
    const core::Image img = render(fuel);
    for (const Box& b : boxes)
      for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
          ASSERT_EQ(img.at(x, y), none.at(x, y))
              << "at " << step << " the needle covers " << b.what << " at " << x << "," << y;
  }
}

}  // namespace
