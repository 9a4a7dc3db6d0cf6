// ZB_Quen_Radiocompass: the radio compass. One needle over a fixed dial shows the bearing of the
// tuned station, clockwise from the nose. Display only: no controls, no tooltip.
#include <iterator>

#include "framework/gauge.h"
#include "navigation/ZB_Quen_Radiocompass/radiocompass.h"

using namespace gauge;
using namespace radiocompass;

constexpr NonlinearityPoint point(const Row& r) { return {.x = r.x, .y = r.y, .value = r.value}; }

constinit NonlinearityPoint needle_table[] = {
    point(kTable[0]), point(kTable[1]), point(kTable[2]), point(kTable[3]), point(kTable[4]),
};
static_assert(std::size(needle_table) == std::size(kTable));

constinit FailureList face_failures{}, needle_failures{};

constinit Needle needle = {
    .header = {.kind = ElementKind::Needle,
               .bitmap_id = kNeedleId,
               .position = {kCentreX, kCentreY},
               .offset = {kPivotX, kPivotY},
               .gauge = &gauge_header,
               .children = nullptr,
               .failures = needle_failures},
    .var = {.token = kBearingToken},
    .table = needle_table,
    .rows = std::size(needle_table),
    .callback = standard_needle_cb,
};
constinit ElementHeader* face_children[] = {&needle.header, nullptr};

constinit StaticImage face = background(kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_Radiocompass", root, mouse_areas, service<>);
