#include "host/core/events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/core/declared.h"

namespace core {

namespace {

double wrap_degrees(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

}  // namespace

std::string describe_response(const EventInfo& e) {
  const VariableInfo* v = find_variable(e.token);
  std::string name = v ? v->name : "token " + std::to_string(e.token);
  switch (e.response) {
    case Response::SetThrottle:
      return "sets " + name + " to the value, clamped to 0.." + std::to_string(gauge::kFullTravel);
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
      store.set(r->token, std::clamp<double>(static_cast<int32_t>(event.value), 0, kFull));
      break;
    case Response::Toggle: store.set(r->token, store.get(r->token) == 0 ? 1 : 0); break;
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
  const char* name = known_event_name(e.id);
  char time[32];
  std::snprintf(time, sizeof time, "t=%.3f ", e.time);
  return time + e.module + " " + std::to_string(e.id) + " " + (name ? name : "unknown event") +
         ", value " + std::to_string(static_cast<int32_t>(e.value));
}

}  // namespace core
