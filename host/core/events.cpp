#include "host/core/events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace core {

namespace {

enum class Action {
  SetThrottle,  // the value is the lever setting, clamped to idle and full
  Toggle,       // a switch, valve or mode: 0 becomes 1, anything else 0
  StepUp,       // a direction one degree clockwise, kept in 0..359
  StepDown,
};

struct Response {
  uint32_t event;
  Action action;
  uint32_t token;
};

constexpr Response kResponses[] = {
    {65820, Action::SetThrottle, 128},  // throttle 1 to 4
    {65821, Action::SetThrottle, 163},
    {65822, Action::SetThrottle, 198},
    {65823, Action::SetThrottle, 233},
    {66494, Action::Toggle, 895},       // fuel valves 1 to 4
    {66495, Action::Toggle, 896},
    {66496, Action::Toggle, 897},
    {66497, Action::Toggle, 898},
    {65580, Action::Toggle, 103},       // autopilot master
    {65798, Action::Toggle, 106},       // heading
    {65799, Action::Toggle, 108},       // altitude
    {65891, Action::Toggle, 115},       // airspeed
    {65915, Action::Toggle, 117},       // Mach
    {65729, Action::Toggle, 105},       // navigation
    {65724, Action::Toggle, 112},       // approach
    {65810, Action::Toggle, 113},       // back course
    {66375, Action::Toggle, 848},       // GPS
    {65879, Action::StepUp, 107},       // RMI knob: set direction
    {65880, Action::StepDown, 107},
};

double wrap_degrees(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

}  // namespace

bool respond(const KeyEvent& event, VariableStore& store) {
  for (const auto& r : kResponses) {
    if (r.event != event.id) continue;
    switch (r.action) {
      case Action::SetThrottle:
        store.set(r.token, std::clamp<double>(static_cast<int32_t>(event.value), 0, 16384));
        break;
      case Action::Toggle:
        store.set(r.token, store.get(r.token) == 0 ? 1 : 0);
        break;
      case Action::StepUp:
        store.set(r.token, wrap_degrees(std::round(store.get(r.token)) + 1));
        break;
      case Action::StepDown:
        store.set(r.token, wrap_degrees(std::round(store.get(r.token)) - 1));
        break;
    }
    return true;
  }
  return false;
}

std::string format_event(const KeyEvent& e) {
  char text[160];
  std::snprintf(text, sizeof text, "t=%.3f %s %u (0x%x) value %d", e.time, e.module.c_str(),
                unsigned(e.id), unsigned(e.id), int(static_cast<int32_t>(e.value)));
  return text;
}

}  // namespace core
