// Geometry of the engine fuel valve strip, shared by its records and its artwork so that each
// handle stands in its socket and each click area lies over its handle.
#pragma once

#include "framework/format.h"

namespace fuel_valves {

inline constexpr unsigned kFaceId = 0x100;
inline constexpr int kFaceWidth = 300, kFaceHeight = 80;

// Each handle picture's frame; picture 0 is the handle pulled out (valve closed), picture 1 the
// same handle pushed home (valve open), both centred in the frame.
inline constexpr int kHandleWidth = 42, kHandleHeight = 59;
inline constexpr int kHandleY = 4;  // top edge of every frame

struct Valve {
  unsigned bitmap_id;  // picture 0; picture 1 is the next id
  int x;               // left edge of the frame
  unsigned token;      // the valve's state: 0 closed, 1 open
  unsigned event;      // the key event that works the valve
  gauge::Box area;     // click area
};

inline constexpr Valve kValves[4] = {
    {0x1200, 70, 895, 66494, {79, 16, 19, 34}},
    {0x1300, 113, 896, 66495, {123, 12, 19, 43}},
    {0x1400, 156, 897, 66496, {166, 11, 19, 43}},
    {0x1500, 201, 898, 66497, {209, 11, 21, 43}},
};

}  // namespace fuel_valves
