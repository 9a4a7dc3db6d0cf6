// The key-event catalogue: every event the gauges send, named, with the response model's answer
// in the same row, and the line each event is printed as. That the rows agree with the gauges'
// own constants is checked as catalogue_test.cpp compiles.
#include <gtest/gtest.h>

#include <set>

#include "host/core/events.h"

namespace {

TEST(EventCatalogue, RowsAreUniqueOrderedAndMoveCataloguedVariables) {
  std::set<std::string> names;
  uint32_t previous = 0;
  for (const auto& e : core::event_catalogue()) {
    EXPECT_GT(e.id, previous) << e.name;
    previous = e.id;
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_EQ(core::find_event(e.id), &e);
    EXPECT_TRUE(core::find_variable(e.token)) << e.name << ": token " << e.token;
  }
  EXPECT_EQ(core::event_catalogue().size(), 19u);
  EXPECT_EQ(core::find_event(12345), nullptr);
}

TEST(EventCatalogue, LinesAndResponsesNameTheEventAndTheVariable) {
  // clang-format off
  const struct { core::KeyEvent event; const char* line; } cases[] = {
      {{0, "ZB_Quen_Throt", 65820, 4700}, "t=0.000 ZB_Quen_Throt 65820 throttle 1 set, value 4700"},
      {{1.5, "ZB_Quen_Throt", 65823, uint32_t(-13500)},
       "t=1.500 ZB_Quen_Throt 65823 throttle 4 set, value -13500"},
      {{12.25, "ZB_Quen_APv2", 66375, 0},
       "t=12.250 ZB_Quen_APv2 66375 autopilot GPS mode toggle, value 0"},
      {{0.5, "faulty", 12345, 7}, "t=0.500 faulty 12345 unknown event, value 7"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(core::format_event(c.event), c.line);

  // clang-format off
  const struct { uint32_t id; const char* text; } responses[] = {
      {65821, "sets throttle2_position to the value, clamped to 0..16384"},
      {66494, "toggles fuel_valve1: 0 becomes 1, else 0"},
      {65879, "steps set_direction one degree up, within 0..359"},
      {65880, "steps set_direction one degree down, within 0..359"},
  };
  // clang-format on
  for (const auto& r : responses)
    EXPECT_EQ(core::describe_response(*core::find_event(r.id)), r.text);
}

}  // namespace
