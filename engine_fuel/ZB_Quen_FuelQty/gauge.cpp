// ZB_Quen_FuelQty: the fuel quantity indicator. One needle shows the total fuel quantity on a
// dial from 0 to 50 (pounds x 100); while the gauge lives it publishes the named variable
// "oilleft" for other gauges.
#include "engine_fuel/ZB_Quen_FuelQty/fuel_qty.h"
#include "framework/gauge.h"

using namespace gauge;

// The quantity held to the dial's range, and the needle lit at night.
static double GAUGE_CALL fuel_qty_cb(Needle* e) {
  set_bright(e);
  return clamp(e->var.value, 0, fuel_qty::kFull);
}

// The cell behind "oilleft". It belongs to the module; other gauges read and write it through
// the host, the gauge itself never touches it.
static constinit double oilleft = 0;

struct OilLeft {
  static void pre_install() {
    services()->register_var_by_name(&oilleft, kNamedVarFloat64, "oilleft");
  }
  // Runs after the sound library is released, so the withdrawal is the last step of the kill.
  // It is made whether or not the variable was registered.
  static void pre_kill() { services()->unregister_var_by_name("oilleft"); }
};

constinit auto needle_table = calibration(fuel_qty::kMarks);
static_assert(fuel_qty::kMarks[0].value == 0 && fuel_qty::kMarks[1].value == 53486);

constinit Chain chain{background(fuel_qty::kFaceId),
                      needle(fuel_qty::kNeedleId, fuel_qty::kPivot, fuel_qty::kNeedlePivot,
                             fuel_qty::kToken, needle_table, fuel_qty_cb)};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list(tooltip_area("Fuel Qty Center"));

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_FuelQty", root, mouse_areas, service<OilLeft>);
