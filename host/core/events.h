// Key events that gauges send, and the response model: how the stand-in simulator answers them
// so that an exercised panel behaves like the aircraft.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/catalogue.h"
#include "host/core/variables.h"

namespace core {

struct KeyEvent {
  double time;         // seconds of workbench time
  std::string module;  // the gauge that sent it
  uint32_t id;
  uint32_t value;
};

// What the response model does, in words: "toggles fuel_valve1: 0 becomes 1, else 0".
std::string describe_response(const EventInfo& event);

// Moves the variables that the gauges show. Unknown events change nothing. Returns whether the
// event is one the model knows.
bool respond(const KeyEvent& event, VariableStore& store);

// One line per event: "t=0.000 ZB_Quen_Throt 65820 throttle 1 set, value 10000"; an event the
// catalogue does not know is named "unknown event".
std::string format_event(const KeyEvent& event);

}  // namespace core
