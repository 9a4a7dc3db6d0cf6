// The panel catalogue against the gauges' own constants, checked as the test compiles: every
// token a gauge reads is catalogued, and every event a gauge sends is answered on the variable
// that gauge shows, so that the response model moves what the gauge shows.
#include "host/core/catalogue.h"

#include <gtest/gtest.h>

#include "autopilot/ZB_Quen_APv2/autopilot.h"
#include "engine_fuel/ZB_Quen_FuelQty/fuel_qty.h"
#include "engine_fuel/ZB_Quen_FuelValves/fuel_valves.h"
#include "engine_fuel/ZB_Quen_Throt/throttle.h"
#include "engine_fuel/r52_egt/egt.h"
#include "flight/ZB_Quen_Att/attitude.h"
#include "flight/ZB_Quen_FlapsInd/flaps.h"
#include "flight/ZB_Quen_GearLts/gear.h"
#include "flight/ZB_Quen_VSI/vsi.h"
#include "navigation/ZB_Quen_RMI/rmi.h"
#include "navigation/ZB_Quen_Radiocompass/radiocompass.h"

namespace {

using core::Response;

constexpr bool catalogued(unsigned token) { return core::find_variable(token) != nullptr; }

constexpr bool answered(unsigned event, unsigned token, Response response) {
  const core::EventInfo* e = core::find_event(event);
  return e && e->token == token && e->response == response && catalogued(token);
}

constexpr bool levers_answered() {
  for (const auto& l : throttle::kLevers)
    if (!answered(l.event, l.token, Response::SetThrottle)) return false;
  return true;
}

constexpr bool valves_answered() {
  for (const auto& v : fuel_valves::kValves)
    if (!answered(v.event, v.token, Response::Toggle)) return false;
  return true;
}

constexpr bool autopilot_answered() {
  if (!answered(autopilot::kMaster.event, autopilot::kMaster.token, Response::Toggle))
    return false;
  for (const auto& b : autopilot::kButtons)
    if (!answered(b.event, b.token, Response::Toggle)) return false;
  return true;
}

static_assert(levers_answered());
static_assert(valves_answered());
static_assert(answered(rmi::kKnobUpEvent, rmi::kSetDirectionToken, Response::StepUp));
static_assert(answered(rmi::kKnobDownEvent, rmi::kSetDirectionToken, Response::StepDown));
static_assert(autopilot_answered());
static_assert(catalogued(fuel_qty::kToken) && catalogued(egt::kToken));
static_assert(catalogued(attitude::kPitchToken) && catalogued(attitude::kBankToken));
static_assert(catalogued(flaps::kFlapsToken) && catalogued(flaps::kNeedleToken));
static_assert(catalogued(gear::kExtensionToken));
static_assert(catalogued(vsi::kVerticalSpeedToken) && catalogued(vsi::kMarkerToken));
static_assert(catalogued(rmi::kHeadingToken) && catalogued(rmi::kBearing1Token) &&
              catalogued(rmi::kBearing2Token) && catalogued(rmi::kSetDirectionToken));
static_assert(catalogued(radiocompass::kBearingToken));
// A lever's slider spans the panel's full travel.
static_assert(core::slider_range(throttle::kLevers[0].token).high == gauge::kFullTravel);

// The default flight state lies on every variable's slider, so that the window shows it.
TEST(Catalogue, EveryCruiseValueLiesInItsSliderRange) {
  for (const auto& v : core::catalogue()) {
    EXPECT_LT(v.range.low, v.range.high) << v.name;
    EXPECT_GE(v.cruise, v.range.low) << v.name;
    EXPECT_LE(v.cruise, v.range.high) << v.name;
  }
  EXPECT_EQ(core::slider_range(12345).low, core::kUnknownRange.low);
  EXPECT_EQ(core::slider_range(12345).high, core::kUnknownRange.high);
}

}  // namespace
