// Geometry of the radio compass, shared by its records and its artwork so that the dial's marks
// lie exactly where the needle's calibration table points.
#pragma once

#include "framework/format.h"

namespace radiocompass {

inline constexpr unsigned kFaceId = 0x100, kNeedleId = 0x1100;
inline constexpr int kFaceWidth = 302, kFaceHeight = 297;
inline constexpr int kNeedleWidth = 170, kNeedleHeight = 20;

inline constexpr gauge::Point kCentre{152, 152};  // dial centre: the needle's pivot
inline constexpr gauge::Point kPivot{59, 12};     // the pivot inside the needle bitmap

inline constexpr unsigned kBearingToken = 39;  // station bearing, clockwise from the nose

// The needle's calibration rows, bearings clockwise from the top; 0 and 359 both point up.
inline constexpr gauge::Mark kTable[] = {
    {151, 41, 0}, {258, 149, 90}, {151, 256, 180}, {40, 149, 270}, {149, 32, 359},
};

}  // namespace radiocompass
