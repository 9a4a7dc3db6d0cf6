// Geometry of the fuel quantity indicator, shared by its records and its artwork so that the
// needle points at the drawn 0 and 50 marks.
#pragma once

#include "framework/format.h"

namespace fuel_qty {

inline constexpr unsigned kFaceId = 0x2100;
inline constexpr int kFaceSize = 302;  // square

inline constexpr unsigned kNeedleId = 0x1200;
inline constexpr int kNeedleWidth = 135, kNeedleHeight = 20;
inline constexpr gauge::Point kNeedlePivot{13, 10};  // the hub, inside the needle bitmap

inline constexpr gauge::Point kPivot{150, 152};  // the needle's pivot on the face

inline constexpr unsigned kToken = 791;  // total fuel quantity
inline constexpr double kFull = 53486;   // the quantity that the dial shows as 50

// The needle's calibration rows, in stored order: the dial's 0 at the lower left and its 50 at
// the lower right. The scale runs clockwise from one to the other over the top.
inline constexpr gauge::Mark kMarks[2] = {
    {94, 251, 0},
    {211, 253, kFull},
};

}  // namespace fuel_qty
