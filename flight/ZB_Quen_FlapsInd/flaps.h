// Geometry of the flaps position indicator, shared by its records and its artwork so that the
// marker's ring travels from the drawn 0 mark to the landing mark and the lower needle's ring
// lands on the arc's marks.
#pragma once

namespace flaps {

inline constexpr unsigned kFaceId = 0x100;
inline constexpr int kFaceWidth = 294, kFaceHeight = 315;

inline constexpr unsigned kMarkerId = 0x1100;
inline constexpr int kMarkerWidth = 68, kMarkerHeight = 33;
inline constexpr int kMarkerX = 113, kMarkerY = 83;  // top-left corner at flaps 0
inline constexpr int kMarkerTravel = 91;             // pixels down at flaps 16384
inline constexpr double kFlapsMax = 16384;
inline constexpr unsigned kFlapsToken = 329;

inline constexpr unsigned kNeedleId = 0x1200;
inline constexpr int kNeedleWidth = 128, kNeedleHeight = 26;
inline constexpr int kNeedlePivotX = 27, kNeedlePivotY = 15;  // inside the bitmap
inline constexpr int kPivotX = 147, kPivotY = 157;            // on the face
inline constexpr unsigned kNeedleToken = 69;

struct Mark {
  int x, y;      // the face point the needle points at for `value`
  double value;
};

// The lower needle's rows, in stored order: right end, centre mark, left end of the arc.
inline constexpr Mark kNeedleMarks[3] = {
    {184, 239, 127},
    {143, 249, 0},
    {105, 233, -127},
};

}  // namespace flaps
