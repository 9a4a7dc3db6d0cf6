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

constinit NonlinearityPoint needle_table[] = {
    {.x = egt::kMarks[0].x, .y = egt::kMarks[0].y, .value = egt::kMarks[0].value},
    {.x = egt::kMarks[1].x, .y = egt::kMarks[1].y, .value = egt::kMarks[1].value},
};
static_assert(egt::kMarks[0].value == 0 && egt::kMarks[1].value == 10);

constinit FailureList face_failures{}, needle_failures{};

constinit Needle needle = {
    .header = {.kind = ElementKind::Needle,
               .bitmap_id = egt::kNeedleId,
               .position = {egt::kPivotX, egt::kPivotY},
               .offset = {egt::kNeedlePivotX, egt::kNeedlePivotY},
               .gauge = &gauge_header,
               .children = nullptr,
               .failures = needle_failures},
    .var = {.token = egt::kToken},
    .table = needle_table,
    .rows = 2,
    .callback = egt_needle_cb,
};
constinit ElementHeader* face_children[] = {&needle.header, nullptr};

constinit StaticImage face = background(egt::kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header = header("r52_egt", root, mouse_areas, reduced_service);
