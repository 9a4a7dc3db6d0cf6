// Geometry of the flaps position indicator, shared by its records and its artwork so that the
// marker's ring travels from the drawn 0 mark to the landing mark and the lower needle's ring
// lands on the arc's marks.
#pragma once

#include "framework/format.h"

namespace flaps {

inline constexpr unsigned kFaceId = 0x100;
inline constexpr int kFaceWidth = 294, kFaceHeight = 315;

inline constexpr unsigned kMarkerId = 0x1100;
inline constexpr int kMarkerWidth = 68, kMarkerHeight = 33;
inline constexpr gauge::Point kMarker{113, 83};  // top-left corner at flaps 0
inline constexpr int kMarkerTravel = 91;         // pixels down at full flaps
inline constexpr double kFlapsMax = gauge::kFullTravel;
inline constexpr unsigned kFlapsToken = 329;

inline constexpr unsigned kNeedleId = 0x1200;
inline constexpr int kNeedleWidth = 128, kNeedleHeight = 26;
inline constexpr gauge::Point kNeedlePivot{27, 15};  // inside the bitmap
inline constexpr gauge::Point kPivot{147, 157};      // on the face
inline constexpr unsigned kNeedleToken = 69;

// The lower needle's rows, in stored order: right end, centre mark, left end of the arc.
inline constexpr gauge::Mark kNeedleMarks[3] = {
    {184, 239, 127},
    {143, 249, 0},
    {105, 233, -127},
};

}  // namespace flaps
