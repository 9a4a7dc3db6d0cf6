// r52_egt: the exhaust gas temperature gauge, in hundreds of degrees Celsius. It is built on the
// earlier, reduced service template, and its needle is not lit at night.
#include "engine_fuel/r52_egt/egt.h"
#include "framework/gauge.h"

using namespace gauge;

// Degrees Rankine to hundreds of degrees Celsius (offset 492, then 5/900), held to the dial.
// The image flags are left alone: this needle has no Bright state.
static double GAUGE_CALL egt_needle_cb(Needle* e) {
  return clamp(((e->var.value - 492) * 5) / 900, 0, 10);
}

constinit auto needle_table = calibration(egt::kMarks);
static_assert(egt::kMarks[0].value == 0 && egt::kMarks[1].value == 10);

constinit Chain chain{background(egt::kFaceId),
                      needle(egt::kNeedleId, egt::kPivot, egt::kNeedlePivot, egt::kToken,
                             needle_table, egt_needle_cb)};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list();

constinit GaugeHeader gauge::gauge_header = header("r52_egt", root, mouse_areas, reduced_service);
