// ZB_Quen_FlapsInd: the flaps position indicator. A ringed marker slides down the track with
// the flap position; below it a ring-tipped needle swings across a short arc.
#include "flight/ZB_Quen_FlapsInd/flaps.h"
#include "framework/gauge.h"

using namespace gauge;

static double GAUGE_CALL flaps_slider_cb(Slider* e) {
  set_bright(e);
  return clamp(e->vertical.var.value, 0, flaps::kFlapsMax);
}

static double GAUGE_CALL flaps_needle_cb(Needle* e) {
  set_bright(e);
  return clamp(e->var.value, -127, 127);
}

// The marker goes 91 pixels down over the flaps' full travel.
constexpr double kMarkerScale = double(flaps::kMarkerTravel) / kFullTravel;
static_assert(kMarkerScale == 0.00555419921875);

constinit auto needle_table = calibration(flaps::kNeedleMarks);

constinit Chain chain{
    background(flaps::kFaceId),
    slider(flaps::kMarkerId, flaps::kMarker, {0, 0, standard_slider_x_cb},
           {flaps::kFlapsToken, kMarkerScale, flaps_slider_cb}),
    needle(flaps::kNeedleId, flaps::kPivot, flaps::kNeedlePivot, flaps::kNeedleToken, needle_table,
           flaps_needle_cb),
};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list(tooltip_area("Flaps position indicator"));

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_FlapsInd", root, mouse_areas, service<>);
