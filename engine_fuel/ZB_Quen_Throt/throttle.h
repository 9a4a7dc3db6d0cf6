// Geometry of the throttle quadrant, shared by its records and its artwork so that the drawn
// slots, the lever handles and the drag areas stay in register.
#pragma once

#include "framework/format.h"

namespace throttle {

inline constexpr unsigned kHousingId = 0x100;
inline constexpr int kHousingWidth = 303, kHousingHeight = 436;
inline constexpr int kHousingTop = 133;  // the housing starts here; black (transparent) above

inline constexpr int kLeverWidth = 43, kLeverHeight = 123;
inline constexpr int kLeverRestY = 225;   // top edge of a handle at throttle 0
inline constexpr int kLeverTravel = 140;  // pixels lifted at full throttle

struct Lever {
  unsigned bitmap_id;
  int x;            // left edge of the handle; it never moves sideways
  unsigned token;   // the engine's throttle position
  unsigned event;   // the key event that commands the engine's throttle
  gauge::Box area;  // drag area over the slot
};

inline constexpr Lever kLevers[4] = {
    {0x1100, 65, 128, 65820, {72, 97, 26, 236}},
    {0x1200, 110, 163, 65821, {116, 99, 21, 234}},
    {0x1300, 153, 198, 65822, {158, 89, 25, 243}},
    {0x1400, 194, 233, 65823, {203, 95, 22, 237}},
};

}  // namespace throttle
