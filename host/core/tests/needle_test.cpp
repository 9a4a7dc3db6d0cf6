#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/core/render.h"

namespace core {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// The same direction, whatever the turn count.
double angle_gap(double a, double b) {
  return std::abs(std::remainder(a - b, 2 * std::numbers::pi));
}

// Pivot (100, 100); rows in the kind of order a gauge stores them (positive values up, then the
// negative ones), pointing left, up-left, up, up-right, right, down-left and down. Left is where
// screen angles jump from +180 to -180 degrees.
const Point kPivot{100, 100};
const std::vector<gauge::Mark> kRows = {
    {20, 100, 0},     {40, 40, 1000},   {100, 20, 2000},   {160, 40, 3000},
    {180, 100, 4000}, {40, 160, -1000}, {100, 180, -2000},
};

TEST(NeedleAngle, FollowsTheRowsInOrderOfValue) {
  // clang-format off
  const struct {
    double value, degrees;
  } cases[] = {
      // On rows.
      {0, 180}, {1000, -135}, {2000, -90}, {4000, 0}, {-1000, 135}, {-2000, 90},
      // Between rows, linear in value along the shorter arc, also across the seam at 180.
      {500, -157.5}, {250, -168.75}, {-500, 157.5}, {1500, -112.5}, {2500, -67.5},
      {3500, -22.5}, {-1500, 112.5},
      // Beyond the ends: the end rows.
      {4001, 0}, {1e12, 0}, {INFINITY, 0}, {-2001, 90}, {-1e12, 90}, {-INFINITY, 90},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_LT(angle_gap(needle_angle(kRows, kPivot, c.value), c.degrees * kDeg), 1e-9);
  }
}

TEST(NeedleAngle, TakesTheShorterArcThroughUp) {
  // Up-left for 0, up-right for 10: halfway points straight up, not down.
  const std::vector<gauge::Mark> rows = {{10, 0, 10}, {-10, 0, 0}};
  EXPECT_LT(angle_gap(needle_angle(rows, {0, 10}, 5), -90 * kDeg), 1e-9);
  EXPECT_LT(angle_gap(needle_angle(rows, {0, 10}, 2.5), -112.5 * kDeg), 1e-9);
}

TEST(NeedleAngle, TwoRowsTurnClockwiseHoweverFar) {
  // A dial from its lower left over the top to its lower right: the rows are 300 degrees apart
  // clockwise, 60 the other way; the needle goes over the top.
  const std::vector<gauge::Mark> rows = {{94, 251, 0}, {211, 253, 53486}};
  const Point pivot{150, 152};
  EXPECT_LT(angle_gap(needle_angle(rows, pivot, 53486.0 / 2), -90 * kDeg), 1.5 * kDeg);
  EXPECT_LT(angle_gap(needle_angle(rows, pivot, 53486.0 / 6), 170 * kDeg), 1.5 * kDeg);     // left
  EXPECT_LT(angle_gap(needle_angle(rows, pivot, 53486.0 * 5 / 6), 10 * kDeg), 1.5 * kDeg);  // right
  // A row without a number does not make it a longer table.
  std::vector<gauge::Mark> with_nan = rows;
  with_nan.push_back({0, 0, NAN});
  EXPECT_LT(angle_gap(needle_angle(with_nan, pivot, 53486.0 / 2), -90 * kDeg), 1.5 * kDeg);
}

// Neighbouring rows of a longer table that point opposite ways: the needle goes clockwise
// between them, whichever of the two comes first.
TEST(NeedleAngle, HalfATurnBetweenRowsGoesClockwise) {
  const Point pivot{0, 0};
  const std::vector<gauge::Mark> right_first = {{10, 0, 0}, {-10, 0, 100}, {0, 10, 200}};
  EXPECT_LT(angle_gap(needle_angle(right_first, pivot, 50), 90 * kDeg), 1e-9);  // down
  const std::vector<gauge::Mark> left_first = {{-10, 0, 0}, {10, 0, 100}, {0, 10, 200}};
  EXPECT_LT(angle_gap(needle_angle(left_first, pivot, 50), -90 * kDeg), 1e-9);  // up
}

// Rows of one value (a dial whose 0 and 360 share a mark, drawn twice): between them and the
// row below, the needle heads for the first of them stored; a row without a number is passed
// over.
TEST(NeedleAngle, AmongRowsOfOneValueTheFirstStoredCounts) {
  const std::vector<gauge::Mark> rows = {{100, 20, 0},  {180, 100, 90}, {100, 180, 180},
                                         {0, 0, NAN},   {20, 100, 270}, {21, 101, 270},
                                         {100, 21, 360}};
  const struct {
    double value, degrees;
  } cases[] = {{270, 180}, {225, 135}, {315, -135}, {45, -45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_LT(angle_gap(needle_angle(rows, kPivot, c.value), c.degrees * kDeg), 1e-9);
  }
}

TEST(NeedleAngle, IsNaNWithoutValueOrRows) {
  EXPECT_TRUE(std::isnan(needle_angle(kRows, kPivot, NAN)));
  EXPECT_TRUE(std::isnan(needle_angle({}, kPivot, 1)));
}

}  // namespace
}  // namespace core
