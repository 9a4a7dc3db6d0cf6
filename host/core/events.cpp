/*
 * Answers key events by changing the variables they are tied to, and puts events and responses
 * into words. A table pairs each kind of response with its description and its arithmetic, so the
 * two stay side by side. An event's catalogue row supplies the variable's token and the kind of
 * response; the rule then computes the new value from the old one and the event's value.
 */
#include "host/core/events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/core/declared.h"

namespace core {

namespace {

// fmod keeps the sign of its input, so a negative remainder is lifted by a full turn: -1 becomes
// 359, and 360 becomes 0.
double wrap_degrees(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

}  // namespace

namespace {

// What the response model does with each kind of response: what `events` says of it, given
// the variable's name, and the variable's value after an event.
struct ResponseRule {
  Response response;
  std::string (*says)(const std::string& variable);
  double (*next)(double variable, uint32_t value);
};

// Steps round to a whole degree before moving, so 89.6 stepped up gives 91.
constexpr ResponseRule kRules[] = {
    {Response::SetThrottle,
     [](const std::string& v) {
       return "sets " + v + " to the value, clamped to 0.." + std::to_string(gauge::kFullTravel);
     },
     [](double, uint32_t value) {
       // Read as signed first, so 0xFFFFFFFF counts as -1 and clamps to 0 instead of the top.
       return std::clamp<double>(static_cast<int32_t>(value), 0, kFull);
     }},
    {Response::Toggle,
     [](const std::string& v) { return "toggles " + v + ": 0 becomes 1, else 0"; },
     [](double variable, uint32_t) { return variable == 0 ? 1.0 : 0.0; }},
    {Response::StepUp,
     [](const std::string& v) { return "steps " + v + " one degree up, within 0..359"; },
     [](double variable, uint32_t) { return wrap_degrees(std::round(variable) + 1); }},
    {Response::StepDown,
     [](const std::string& v) { return "steps " + v + " one degree down, within 0..359"; },
     [](double variable, uint32_t) { return wrap_degrees(std::round(variable) - 1); }},
};

// A new kind of Response needs a row in the table, or describing or answering it throws.
const ResponseRule& rule(Response r) {
  for (const ResponseRule& rule : kRules)
    if (rule.response == r) return rule;
  throw std::logic_error("a response without its rule");
}

}  // namespace

std::string describe_response(const EventInfo& e) {
  const VariableInfo* v = find_variable(e.token);
  return rule(e.response).says(v ? std::string(v->name) : "token " + std::to_string(e.token));
}

bool respond(const KeyEvent& event, VariableStore& store) {
  // Looks in the catalogue alone: an event declared in a variables file has a name but no
  // response, so it returns false here.
  const EventInfo* e = find_event(event.id);
  if (!e) return false;
  store.set(e->token, rule(e->response).next(store.get(e->token), event.value));
  return true;
}

std::string format_event(const KeyEvent& e) {
  // Declared events are named here as well as the catalogue's; null means neither has the id.
  const char* name = known_event_name(e.id);
  char time[32];
  std::snprintf(time, sizeof time, "t=%.3f ", e.time);
  return time + e.module + " " + std::to_string(e.id) + " " + (name ? name : "unknown event") +
         ", value " + std::to_string(static_cast<int32_t>(e.value));
}

}  // namespace core
