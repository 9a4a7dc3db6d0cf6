// Key events that gauges send, and the response model: how the stand-in simulator answers them
// so that an exercised panel behaves like the aircraft.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/variables.h"

namespace core {

struct KeyEvent {
  double time;         // seconds of workbench time
  std::string module;  // the gauge that sent it
  uint32_t id;
  uint32_t value;
};

// Moves the variables that the gauges show. Unknown events change nothing. Returns whether the
// event is one the model knows.
bool respond(const KeyEvent& event, VariableStore& store);

// One line per event: "t=0.000 ZB_Quen_Throt 65820 (0x1011c) value 10000".
std::string format_event(const KeyEvent& event);

}  // namespace core
