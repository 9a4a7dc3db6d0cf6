// Geometry of the landing gear lights, shared by the face and the three lamp pictures so that
// the lit lamps fall exactly on the dark ones.
#pragma once

namespace gear {

inline constexpr unsigned kFaceId = 0x100;
inline constexpr unsigned kLampsId = 0x1100;  // pictures 0x1100 dark, 0x1101 red, 0x1102 green
inline constexpr int kSize = 150;             // every bitmap is square

inline constexpr unsigned kExtensionToken = 333;  // 0 retracted, above 16380 down
inline constexpr double kDownFrom = 16380;        // this extension and above count as down

// Picture numbers of the lamps icon.
inline constexpr double kDark = 0, kInTransit = 1, kDown = 2;

}  // namespace gear
