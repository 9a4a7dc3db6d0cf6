// Geometry of the exhaust gas temperature gauge, shared by its records and its artwork so that
// the needle points at the drawn 0 and 10 marks.
#pragma once

#include "framework/format.h"

namespace egt {

inline constexpr unsigned kFaceId = 0x100;
inline constexpr int kFaceSize = 200;  // square

inline constexpr unsigned kNeedleId = 0x1100;
inline constexpr int kNeedleWidth = 120, kNeedleHeight = 20;
inline constexpr gauge::Point kNeedlePivot{35, 9};  // inside the needle bitmap

inline constexpr gauge::Point kPivot{149, 97};  // right of the face's centre

inline constexpr unsigned kToken = 567;  // exhaust gas temperature, degrees Rankine

// The needle's calibration rows, in stored order, in hundreds of degrees Celsius: 0 at the
// bottom of the arc, 10 at its top.
inline constexpr gauge::Mark kMarks[2] = {
    {92, 176, 0},
    {92, 22, 10},
};

}  // namespace egt
