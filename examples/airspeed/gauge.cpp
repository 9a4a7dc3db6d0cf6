// airspeed: an airspeed indicator, a needle over a round dial from 0 to 200 knots.
#include "airspeed.h"
#include "framework/gauge.h"

using namespace gauge;

// The needle's value: the indicated airspeed, held at the dial's ends.
static double GAUGE_CALL airspeed_cb(Needle* e) {
  set_bright(e);
  return clamp(e->var.value, 0, airspeed::kMaxKnots);
}

constinit auto table = calibration(airspeed::kMarks);

constinit Chain chain{
    background(airspeed::kFaceId),
    needle(airspeed::kNeedleId, airspeed::kPivot, airspeed::kNeedlePivot, airspeed::kAirspeedToken,
           table, airspeed_cb),
};
constinit ElementHeader* root[] = {chain.first()};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Airspeed Indicator"),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header = header("airspeed", root, mouse_areas, service<>);
