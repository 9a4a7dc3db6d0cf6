// The panel's catalogue: every variable token the gauges read and every key event they send,
// with what the workbench knows of each. The variable store, the response model, `gaugebench
// vars` and `events` and the live window's sliders all read it; a test checks it against the
// gauges' own constants when it compiles.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/format.h"

namespace core {

// The simulator runs a panel at 18 frames a second: the gauges' frame, and a scenario's rate
// unless it says another.
inline constexpr int kPanelRate = 18;

// The values a slider in the live window moves a variable through.
struct Range {
  double low, high;
};

struct VariableInfo {
  uint32_t token;
  const char* name;  // what users write: --set throttle1_position=8192
  const char* unit;
  double cruise;  // the default flight state: a steady cruise
  Range range;
  const char* meaning;  // as the gauges show it
};

// A token outside the catalogue, or a named variable: nothing says what it holds.
inline constexpr Range kUnknownRange{0, 100};

inline constexpr double kFull = gauge::kFullTravel;
inline constexpr Range kTravel{0, kFull}, kSwitch{0, 1}, kDirection{0, 359};

// In token order.
// clang-format off
inline constexpr VariableInfo kVariables[] = {
    {39, "adf_bearing", "degrees", 35, kDirection,
     "bearing of the tuned radio station, clockwise from the nose"},
    {59, "bearing2", "degrees", 310, kDirection,
     "second station bearing, clockwise from the nose (double-bar pointer)"},
    {69, "flaps_needle", "part", 0, {-127, 127},
     "deflection shown by the flaps indicator's lower needle, -127 left to 127 right"},
    {78, "pitch", "degrees", 2.5, {-90, 90}, "pitch attitude, nose up positive"},
    {80, "bank", "degrees", 0, {-90, 90}, "bank attitude, left wing down positive"},
    {81, "heading", "degrees", 75, kDirection, "magnetic heading"},
    {103, "autopilot_master", "bool", 1, kSwitch, "autopilot master switch: 0 off, 1 on"},
    {105, "autopilot_nav", "bool", 0, kSwitch, "autopilot navigation mode: 0 off, 1 engaged"},
    {106, "autopilot_heading", "bool", 1, kSwitch, "autopilot heading mode: 0 off, 1 engaged"},
    {107, "set_direction", "degrees", 120, kDirection,
     "direction set with the RMI knob, shown by the marker"},
    {108, "autopilot_altitude", "bool", 1, kSwitch, "autopilot altitude mode: 0 off, 1 engaged"},
    {112, "autopilot_approach", "bool", 0, kSwitch, "autopilot approach mode: 0 off, 1 engaged"},
    {113, "autopilot_back_course", "bool", 0, kSwitch,
     "autopilot back-course mode: 0 off, 1 engaged"},
    {115, "autopilot_airspeed", "bool", 0, kSwitch, "autopilot airspeed mode: 0 off, 1 engaged"},
    {117, "autopilot_mach", "bool", 0, kSwitch, "autopilot Mach mode: 0 off, 1 engaged"},
    {120, "vertical_speed_marker", "ft/min", 500, {-6000, 6000},
     "vertical speed shown by the VSI's rim marker"},
    {128, "throttle1_position", "part", 11469, kTravel,
     "engine 1 throttle lever position, 0 idle to 16384 full"},
    {163, "throttle2_position", "part", 11469, kTravel,
     "engine 2 throttle lever position, 0 idle to 16384 full"},
    {198, "throttle3_position", "part", 11469, kTravel,
     "engine 3 throttle lever position, 0 idle to 16384 full"},
    {233, "throttle4_position", "part", 11469, kTravel,
     "engine 4 throttle lever position, 0 idle to 16384 full"},
    {329, "flaps_position", "part", 0, kTravel, "flap position, 0 retracted to 16384 landing"},
    {333, "gear_extension", "part", 0, kTravel,
     "undercarriage extension, 0 retracted, above 16380 down"},
    {556, "vertical_speed", "ft/s", 0, {-120, 120}, "vertical speed, climb positive"},
    {567, "egt", "Rankine", 1572, {492, 2292}, "exhaust gas temperature"},
    {791, "fuel_quantity", "part", 34230, {0, 64000},
     "total fuel quantity, 53486 is 5000 lb (50 on the dial)"},
    {848, "autopilot_gps", "bool", 0, kSwitch, "autopilot GPS mode: 0 off, 1 engaged"},
    {895, "fuel_valve1", "bool", 1, kSwitch, "engine 1 fuel valve: 0 closed, 1 open"},
    {896, "fuel_valve2", "bool", 1, kSwitch, "engine 2 fuel valve: 0 closed, 1 open"},
    {897, "fuel_valve3", "bool", 1, kSwitch, "engine 3 fuel valve: 0 closed, 1 open"},
    {898, "fuel_valve4", "bool", 1, kSwitch, "engine 4 fuel valve: 0 closed, 1 open"},
};
// clang-format on

// What the response model does with an event to the variable of its row.
enum class Response {
  SetThrottle,  // the value is the lever setting, clamped to idle and full
  Toggle,       // a switch, valve or mode: 0 becomes 1, anything else 0
  StepUp,       // a direction one degree clockwise, kept in 0..359
  StepDown,
};

struct EventInfo {
  uint32_t id;
  const char* name;  // as lines of key events show it: "throttle 1 set"
  Response response;
  uint32_t token;  // the variable the response moves
};

// Every key event the panel's gauges send, in event number order.
// clang-format off
inline constexpr EventInfo kEvents[] = {
    {65580, "autopilot master toggle", Response::Toggle, 103},
    {65724, "autopilot approach mode toggle", Response::Toggle, 112},
    {65729, "autopilot navigation mode toggle", Response::Toggle, 105},
    {65798, "autopilot heading mode toggle", Response::Toggle, 106},
    {65799, "autopilot altitude mode toggle", Response::Toggle, 108},
    {65810, "autopilot back-course mode toggle", Response::Toggle, 113},
    {65820, "throttle 1 set", Response::SetThrottle, 128},
    {65821, "throttle 2 set", Response::SetThrottle, 163},
    {65822, "throttle 3 set", Response::SetThrottle, 198},
    {65823, "throttle 4 set", Response::SetThrottle, 233},
    {65879, "RMI set direction up", Response::StepUp, 107},
    {65880, "RMI set direction down", Response::StepDown, 107},
    {65891, "autopilot airspeed mode toggle", Response::Toggle, 115},
    {65915, "autopilot Mach mode toggle", Response::Toggle, 117},
    {66375, "autopilot GPS mode toggle", Response::Toggle, 848},
    {66494, "fuel valve 1 toggle", Response::Toggle, 895},
    {66495, "fuel valve 2 toggle", Response::Toggle, 896},
    {66496, "fuel valve 3 toggle", Response::Toggle, 897},
    {66497, "fuel valve 4 toggle", Response::Toggle, 898},
};
// clang-format on

constexpr std::span<const VariableInfo> catalogue() { return kVariables; }
constexpr std::span<const EventInfo> event_catalogue() { return kEvents; }

// The row of a token or an event id, or null.
constexpr const VariableInfo* find_variable(uint32_t token) {
  for (const auto& v : kVariables)
    if (v.token == token) return &v;
  return nullptr;
}
constexpr const EventInfo* find_event(uint32_t id) {
  for (const auto& e : kEvents)
    if (e.id == id) return &e;
  return nullptr;
}
constexpr const VariableInfo* find_variable_named(std::string_view name) {
  for (const auto& v : kVariables)
    if (name == v.name) return &v;
  return nullptr;
}

// The slider range of a catalogue token; kUnknownRange for any other.
constexpr Range slider_range(uint32_t token) {
  const VariableInfo* v = find_variable(token);
  return v ? v->range : kUnknownRange;
}

}  // namespace core
