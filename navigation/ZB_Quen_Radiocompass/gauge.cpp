// ZB_Quen_Radiocompass: the radio compass. One needle over a fixed dial shows the bearing of the
// tuned station, clockwise from the nose. Display only: no controls, no tooltip.
#include "framework/gauge.h"
#include "navigation/ZB_Quen_Radiocompass/radiocompass.h"

using namespace gauge;
using namespace radiocompass;

constinit auto needle_table = calibration(kTable);

constinit Chain chain{background(kFaceId), needle(kNeedleId, kCentre, kPivot, kBearingToken,
                                                  needle_table, standard_needle_cb)};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list();

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_Radiocompass", root, mouse_areas, service<>);
