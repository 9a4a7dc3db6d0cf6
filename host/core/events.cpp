#include "host/core/events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace core {

namespace {

constexpr EventInfo kEvents[] = {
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

double wrap_degrees(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

}  // namespace

std::span<const EventInfo> event_catalogue() { return kEvents; }

const EventInfo* find_event(uint32_t id) {
  for (const auto& e : kEvents)
    if (e.id == id) return &e;
  return nullptr;
}

std::string describe_response(const EventInfo& e) {
  const VariableInfo* v = find_variable(e.token);
  std::string name = v ? v->name : "token " + std::to_string(e.token);
  switch (e.response) {
    case Response::SetThrottle: return "sets " + name + " to the value, clamped to 0..16384";
    case Response::Toggle: return "toggles " + name + ": 0 becomes 1, else 0";
    case Response::StepUp: return "steps " + name + " one degree up, within 0..359";
    case Response::StepDown: return "steps " + name + " one degree down, within 0..359";
  }
  return "";
}

bool respond(const KeyEvent& event, VariableStore& store) {
  const EventInfo* r = find_event(event.id);
  if (!r) return false;
  switch (r->response) {
    case Response::SetThrottle:
      store.set(r->token, std::clamp<double>(static_cast<int32_t>(event.value), 0, 16384));
      break;
    case Response::Toggle:
      store.set(r->token, store.get(r->token) == 0 ? 1 : 0);
      break;
    case Response::StepUp:
      store.set(r->token, wrap_degrees(std::round(store.get(r->token)) + 1));
      break;
    case Response::StepDown:
      store.set(r->token, wrap_degrees(std::round(store.get(r->token)) - 1));
      break;
  }
  return true;
}

std::string format_event(const KeyEvent& e) {
  const EventInfo* info = find_event(e.id);
  char time[32];
  std::snprintf(time, sizeof time, "t=%.3f ", e.time);
  return time + e.module + " " + std::to_string(e.id) + " " +
         (info ? info->name : "unknown event") + ", value " +
         std::to_string(static_cast<int32_t>(e.value));
}

}  // namespace core
