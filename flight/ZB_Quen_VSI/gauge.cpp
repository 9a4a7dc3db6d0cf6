// ZB_Quen_VSI: the vertical speed indicator. The main needle shows the vertical speed read from
// a variable of the gauge's own, refreshed at every PreUpdate; the rim marker shows a second
// vertical speed on the same dial.
#include "flight/ZB_Quen_VSI/vsi.h"
#include "framework/gauge.h"

using namespace gauge;

// The vertical speed in feet per second, looked up by the gauge itself rather than taken from
// the needle's own binding.
constinit ModuleVar vertical_speed{.token = vsi::kVerticalSpeedToken};

struct RefreshVerticalSpeed {
  static void pre_update() { services()->lookup_var(&vertical_speed); }
};

// Feet per second to feet per minute, moved so that the dial's -6000..+6000 is 0..12000.
static double GAUGE_CALL vsi_needle_cb(Needle* e) {
  set_bright(e);
  return clamp(60 * vertical_speed.value + vsi::kNeedleOffset, 0, 12000);
}

static double GAUGE_CALL vsi_marker_cb(Needle* e) {
  set_bright(e);
  return clamp(e->var.value, -6000, 6000);
}

constinit auto needle_table = calibration(vsi::kNeedleMarks);
constinit auto marker_table = calibration(vsi::kMarkerMarks);

constinit Chain chain{
    background(vsi::kFaceId),
    // Bound to token 0, so it always shows its first picture, which is the face again.
    icon(vsi::kOverlayId, {0, 0}, 0, 2, standard_icon_cb),
    needle(vsi::kNeedleId, vsi::kPivot, vsi::kNeedlePivot, vsi::kVerticalSpeedToken, needle_table,
           vsi_needle_cb),
    needle(vsi::kMarkerId, vsi::kPivot, vsi::kMarkerPivot, vsi::kMarkerToken, marker_table,
           vsi_marker_cb),
};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list(tooltip_area("Vertical Speed Indicator"));

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_VSI", root, mouse_areas, service<RefreshVerticalSpeed>);
