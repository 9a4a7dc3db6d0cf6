// Geometry of the radio magnetic indicator, shared by its records and its artwork so that the
// card, the pointers, the marker and the knob stay in register with the face.
#pragma once

#include "framework/format.h"

namespace rmi {

inline constexpr int kWidth = 133, kHeight = 131;  // face, card and card mask alike

inline constexpr unsigned kFaceId = 0x1200;
inline constexpr unsigned kCardId = 0x1600;
inline constexpr unsigned kCardMaskId = kCardId + 1;  // a sprite's mask follows its bitmap
inline constexpr unsigned kSingleBarId = 0x1400;
inline constexpr unsigned kDoubleBarId = 0x1500;
inline constexpr unsigned kMarkerId = 0x1300;

// The card turns about this gauge point, and all three needles are pivoted on it.
inline constexpr gauge::Point kCentre{67, 67};

// The card mask's window: a disc around the card, in the mask's own pixels.
inline constexpr gauge::Point kMaskCentre{66, 65};
inline constexpr int kMaskDiameter = 113;

struct NeedleArt {
  int width, height;
  gauge::Point pivot;  // inside the bitmap
};
inline constexpr NeedleArt kSingleBar{94, 8, {42, 5}};
inline constexpr NeedleArt kDoubleBar{95, 18, {48, 11}};
inline constexpr NeedleArt kMarker{60, 8, {4, 4}};
inline constexpr int kMarkerTriangleX = 54;  // the triangle fills columns 54 to 59

inline constexpr unsigned kHeadingToken = 81;
inline constexpr unsigned kBearing1Token = 39;       // single bar
inline constexpr unsigned kBearing2Token = 59;       // double bar
inline constexpr unsigned kSetDirectionToken = 107;  // marker

inline constexpr unsigned kKnobUpEvent = 65879;    // 0x10157
inline constexpr unsigned kKnobDownEvent = 65880;  // 0x10158

// Knob in the lower right corner: its right half steps up, its left half down; the strip
// between the two boxes (x 118 to 120) belongs to neither.
inline constexpr gauge::Box kKnobUpArea{121, 105, 12, 25};
inline constexpr gauge::Box kKnobDownArea{105, 104, 13, 26};

// The needles' calibration rows, clockwise from the top; 0 and 359 both point up.
inline constexpr gauge::Mark kTableS[] = {
    {68, 16, 0}, {118, 67, 90}, {68, 117, 180}, {18, 67, 270}, {67, 16, 359},
};
inline constexpr gauge::Mark kTableD[] = {
    {68, 18, 0}, {122, 68, 90}, {68, 119, 180}, {18, 67, 270}, {67, 15, 359},
};
inline constexpr gauge::Mark kTableM[] = {
    {68, 16, 0}, {122, 68, 90}, {68, 119, 180}, {18, 67, 270}, {68, 16, 359},
};

}  // namespace rmi
