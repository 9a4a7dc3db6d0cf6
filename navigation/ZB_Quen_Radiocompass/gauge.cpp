// ZB_Quen_Radiocompass: the radio compass. One needle over a fixed dial shows the bearing of the
// tuned station, clockwise from the nose. Display only: no controls, no tooltip.
#include "framework/gauge.h"
#include "navigation/ZB_Quen_Radiocompass/radiocompass.h"

using namespace gauge;
using namespace radiocompass;

constinit auto needle_table = calibration(kTable);

constinit FailureList face_failures{}, bearing_needle_failures{};

constinit Needle bearing_needle = needle(kNeedleId, kCentre, kPivot, kBearingToken, needle_table,
                                         standard_needle_cb, bearing_needle_failures, nullptr);
constinit ElementHeader* face_children[] = {&bearing_needle.header, nullptr};

constinit StaticImage face = background(kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_Radiocompass", root, mouse_areas, service<>);
