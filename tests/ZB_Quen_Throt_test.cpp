// ZB_Quen_Throt: its levers and its drag areas.
#include <gtest/gtest.h>

#include "tests/support.h"

namespace {

using namespace gauge;

class Throttle : public test::GaugeTest {
 protected:
  Throttle() : GaugeTest({.module = "ZB_Quen_Throt"}) {}
  void SetUp() override {
    GaugeTest::SetUp();
    bench.frame(*g);
  }
};

// Each lever's throttle, the event a drag on it sends, and its drag area.
struct Lever {
  uint32_t token;
  uint32_t event;
  Box area;
};

// clang-format off
constexpr Lever kLevers[] = {
    {128, 65820, {72, 97, 26, 236}},
    {163, 65821, {116, 99, 21, 234}},
    {198, 65822, {158, 89, 25, 243}},
    {233, 65823, {203, 95, 22, 237}},
};
// clang-format on

// A press at (x, area top + y) sends (100 - y) * 100, unclamped.
TEST_F(Throttle, DragValuesFollowTheHeightInTheArea) {
  const struct {
    int y;
    int32_t value;
  } cases[] = {{0, 10000}, {1, 9900}, {100, 0}, {235, -13500}, {-5, 10500}, {50, 5000}};
  for (int i = 0; i < 4; ++i) {
    const Box& box = kLevers[i].area;
    for (auto c : cases) {
      bench.events.clear();
      // Negative heights are reached by a drag that leaves the area upwards.
      bench.press(*g, box.x + 2, box.y);
      bench.move(*g, box.x + 2, box.y + c.y);
      bench.release(*g);
      ASSERT_EQ(bench.events.size(), 2u);
      EXPECT_EQ(bench.events[1].id, kLevers[i].event);
      EXPECT_EQ(int32_t(bench.events[1].value), c.value) << "lever " << i + 1 << " y " << c.y;
    }
  }
}

TEST_F(Throttle, ADragOnOneLeverCommandsThatEngineOnly) {
  bench.press(*g, 160, 150);                                   // lever 3
  for (int x = 100; x < 260; x += 20) bench.move(*g, x, 200);  // across the other slots
  bench.release(*g);
  ASSERT_FALSE(bench.events.empty());
  for (const auto& e : bench.events) EXPECT_EQ(e.id, 65822u);
}

TEST_F(Throttle, LeversFollowTheirThrottlePositions) {
  const double positions[] = {8192, 16384, 0, 20000};
  for (int i = 0; i < 4; ++i) bench.variables.set(kLevers[i].token, positions[i]);
  bench.frame(*g);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(result(i + 1, 0), 0.0);
    EXPECT_EQ(result(i + 1, 1), positions[i]);
  }
}

class ThrottleResponse : public test::GaugeTest {
 protected:
  ThrottleResponse() : GaugeTest({.module = "ZB_Quen_Throt", .response_model = true}) {}
};

TEST_F(ThrottleResponse, DraggingALeverMovesItsThrottle) {
  click(120, 99 + 50);  // lever 2 at half
  bench.frame(*g);
  EXPECT_EQ(bench.variables.get(163), 5000);
  EXPECT_EQ(result(2, 1), 5000);
  click(120, 99 + 200);  // below idle: the lever stops at 0
  EXPECT_EQ(bench.variables.get(163), 0);
}

}  // namespace
