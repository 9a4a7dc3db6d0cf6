// Geometry of the attitude indicator, shared by its records and its artwork: the card's centre,
// the bezel window around it, and the pitch ladder's spacing that the card's vertical scale
// turns degrees into.
#pragma once

#include "framework/format.h"

namespace attitude {

inline constexpr unsigned kFaceId = 0x100;
inline constexpr int kFaceWidth = 294, kFaceHeight = 315;

inline constexpr unsigned kCardId = 0x1200;
inline constexpr int kCardSize = 256;              // square
inline constexpr int kHorizonRow = kCardSize / 2;  // the card's centre row

// The card's mask takes the id after the card's; it lies at the element's position (0, 0).
inline constexpr unsigned kMaskId = kCardId + 1;
inline constexpr int kMaskWidth = 293, kMaskHeight = 314;

// The face point on which the card's centre is drawn and about which it turns: the centre of
// the bezel window.
inline constexpr gauge::Point kCentre{148, 157};

inline constexpr unsigned kPitchToken = 78;  // degrees, nose up positive
inline constexpr unsigned kBankToken = 80;   // degrees

// Ladder marks every 10 degrees lie this many card pixels apart.
inline constexpr double kTenDegrees = 14.1875;
inline constexpr double kPixelsPerDegree = kTenDegrees / 10;
static_assert(kPixelsPerDegree == 1.41875);
inline constexpr double kLimit = 80;  // degrees, both ways, in pitch and in bank

}  // namespace attitude
