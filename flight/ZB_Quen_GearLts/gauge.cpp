// ZB_Quen_GearLts: the landing gear lights. One three-picture icon over the plate: all lamps
// dark while the gear is up, the red ones while it moves, the green ones when it is down.
#include "flight/ZB_Quen_GearLts/gear.h"
#include "framework/gauge.h"

using namespace gauge;

// Exactly 16380 already counts as down. Zero, negative values and NaN come back unchanged.
static double GAUGE_CALL gear_lights_cb(Icon* e) {
  set_bright(e);
  const double v = e->var.value;
  if (v >= gear::kDownFrom) return gear::kDown;
  if (v > 0) return gear::kInTransit;
  return v;
}

constinit Chain chain{background(gear::kFaceId),
                      icon(gear::kLampsId, {0, 0}, gear::kExtensionToken, 3, gear_lights_cb)};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list();

constinit GaugeHeader gauge::gauge_header = header("ZB_Quen_GearLts", root, mouse_areas, service<>);
