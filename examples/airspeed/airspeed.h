// Geometry of the airspeed indicator, shared by its records and its artwork so that the needle
// points at the drawn mark of the speed it shows.
#pragma once

#include "framework/format.h"

namespace airspeed {

inline constexpr unsigned kFaceId = 0x100;
inline constexpr int kFaceSize = 161;  // square
inline constexpr gauge::Point kPivot{80, 80};

inline constexpr unsigned kNeedleId = 0x200;
inline constexpr int kNeedleWidth = 80, kNeedleHeight = 13;
inline constexpr gauge::Point kNeedlePivot{18, 6};  // the hub, inside the needle's bitmap

// The indicated airspeed in knots: a token number from the simulator's list of variables.
inline constexpr unsigned kAirspeedToken = 1560;
inline constexpr double kMaxKnots = 200;

// Where the needle points for each speed: 0 at the top, 40 a little clockwise of it, then 20
// knots every 33.75 degrees round to 200 at the upper left.
inline constexpr gauge::Mark kMarks[] = {
    {80, 20, 0},    {110, 28, 40},  {134, 53, 60},  {139, 88, 80}, {125, 120, 100},
    {96, 138, 120}, {61, 137, 140}, {32, 117, 160}, {20, 84, 180}, {28, 50, 200},
};

// The coloured arcs: white for the flaps, green for normal operation, yellow for caution, and
// the red line of the never-exceed speed.
inline constexpr double kFlapsFrom = 50, kFlapsTo = 100;
inline constexpr double kGreenFrom = 60, kGreenTo = 160;
inline constexpr double kYellowTo = 190;
inline constexpr double kNeverExceed = 190;

}  // namespace airspeed
