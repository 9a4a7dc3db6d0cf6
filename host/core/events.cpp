#include "host/core/events.h"

#include <algorithm>
#include <cstdio>

namespace core {

namespace {

enum class Action { SetThrottle };

struct Response {
  uint32_t event;
  Action action;
  uint32_t token;
};

constexpr Response kResponses[] = {
    {65820, Action::SetThrottle, 128},
    {65821, Action::SetThrottle, 163},
    {65822, Action::SetThrottle, 198},
    {65823, Action::SetThrottle, 233},
};

}  // namespace

bool respond(const KeyEvent& event, VariableStore& store) {
  for (const auto& r : kResponses) {
    if (r.event != event.id) continue;
    switch (r.action) {
      case Action::SetThrottle:
        // The value is a signed setting; the engine's lever stops at idle and full.
        store.set(r.token, std::clamp<double>(static_cast<int32_t>(event.value), 0, 16384));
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
