// Geometry of the autopilot control panel, shared by its records and its artwork so that the
// engraved labels, the switch socket, the pictures and the click areas stay in register.
#pragma once

#include "framework/format.h"

namespace autopilot {

inline constexpr unsigned kFaceId = 0x2400;
inline constexpr int kFaceSize = 200;  // square bitmap holding the circular plate

// A clickable control: an Icon of two pictures (bitmap_id, bitmap_id + 1) that follows its
// variable, and a click area whose callback sends the control's key event.
struct Control {
  const char* label;      // engraved on the face above the button
  unsigned bitmap_id;     // picture 0: off or dark; picture 1: on or lit
  gauge::Point position;  // top-left corner of the pictures
  unsigned token;         // the variable the pictures follow
  unsigned event;         // the key event a click sends, which toggles the variable
  gauge::Box box;         // click area
};

inline constexpr int kSwitchWidth = 75, kSwitchHeight = 66;
inline constexpr Control kMaster = {"", 0x1100, {3, 72}, 103, 65580, {28, 70, 31, 40}};
// The switch turns in a dark socket on the face: the handle lies horizontal towards OFF when
// off and stands upright towards ON when on.
inline constexpr gauge::Point kSocket{41, 99};

inline constexpr unsigned kLampId = 0x1500;
inline constexpr int kLampSize = 19;
inline constexpr gauge::Point kLamp{30, 117};  // same variable as the switch: lit when on

inline constexpr int kButtonWidth = 30, kButtonHeight = 31;
inline constexpr Control kHdg = {"HDG", 0x2500, {40, 40}, 106, 65798, {46, 43, 17, 21}};
inline constexpr Control kAlt = {"ALT", 0x2600, {66, 40}, 108, 65799, {73, 44, 15, 20}};
inline constexpr Control kSpd = {"SPD", 0x2700, {92, 40}, 115, 65891, {98, 44, 17, 19}};
inline constexpr Control kMach = {"MACH", 0x2800, {118, 40}, 117, 65915, {125, 44, 17, 20}};
inline constexpr Control kNav = {"NAV", 0x2900, {52, 128}, 105, 65729, {58, 133, 18, 18}};
inline constexpr Control kAppr = {"APPR", 0x3000, {82, 128}, 112, 65724, {88, 132, 18, 20}};
inline constexpr Control kBc = {"BC", 0x3100, {113, 128}, 113, 65810, {119, 132, 17, 20}};
inline constexpr Control kGps = {"GPS", 0x3200, {117, 79}, 848, 66375, {123, 83, 18, 21}};

// The mode buttons in chain order, which is also the order of their click areas.
inline constexpr Control kButtons[] = {kHdg, kAlt, kSpd, kMach, kNav, kAppr, kBc, kGps};

}  // namespace autopilot
