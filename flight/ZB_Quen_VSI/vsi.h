// Geometry of the vertical speed indicator, shared by its records and its artwork so that both
// needles point at the drawn marks of the values they show.
#pragma once

#include "framework/format.h"

namespace vsi {

inline constexpr unsigned kFaceId = 0x1700;
inline constexpr unsigned kOverlayId = 0x1600;  // two pictures, 0x1600 and 0x1601
inline constexpr int kFaceSize = 147;           // square

inline constexpr unsigned kNeedleId = 0x1100;
inline constexpr int kNeedleWidth = 76, kNeedleHeight = 13;
inline constexpr gauge::Point kNeedlePivot{24, 8};  // the hub, inside the bitmap

inline constexpr unsigned kMarkerId = 0x1300;
inline constexpr int kMarkerWidth = 91, kMarkerHeight = 13;
inline constexpr gauge::Point kMarkerPivot{23, 8};

inline constexpr gauge::Point kPivot{74, 70};  // both needles turn about this face point

inline constexpr unsigned kVerticalSpeedToken = 556;  // feet per second
inline constexpr unsigned kMarkerToken = 120;         // feet per minute

// Main needle: feet per minute + 6000, from -6000 at the lower right, anticlockwise under the
// bottom to 0 at the left and on over the top to +6000 at the right.
inline constexpr gauge::Mark kNeedleMarks[11] = {
    {129, 81, 0},    {118, 108, 1200}, {97, 123, 2400},  {70, 129, 3600},
    {34, 110, 4800}, {20, 74, 6000},   {34, 37, 7200},   {69, 19, 8400},
    {98, 23, 9600},  {117, 39, 10800}, {130, 66, 12000},
};
inline constexpr double kNeedleOffset = 6000;  // the value of the dial's zero

// Marker: feet per minute, in its stored order (climb ascending, then descent descending);
// there is no row for +6000 or for -5000.
inline constexpr gauge::Mark kMarkerMarks[14] = {
    {21, 74, 0},      {24, 54, 500},    {35, 38, 1000},    {52, 25, 1500},   {69, 20, 2000},
    {96, 26, 3000},   {115, 41, 4000},  {124, 56, 5000},   {22, 94, -500},   {34, 111, -1000},
    {70, 128, -2000}, {97, 122, -3000}, {117, 107, -4000}, {129, 81, -6000},
};

}  // namespace vsi
