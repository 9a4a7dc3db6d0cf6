// ZB_Quen_FlapsInd: the flaps position indicator. A ringed marker slides down the track with
// the flap position; below it a ring-tipped needle swings across a short arc.
#include <array>
#include <cstddef>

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

// The marker goes 91 pixels down over the flap range 0..16384.
constexpr double kMarkerScale = double(flaps::kMarkerTravel) / 16384;
static_assert(kMarkerScale == 0.00555419921875);

constexpr std::array<NonlinearityPoint, 3> table(const flaps::Mark (&marks)[3]) {
  std::array<NonlinearityPoint, 3> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = {.x = marks[i].x, .y = marks[i].y, .value = marks[i].value};
  return rows;
}

constinit auto needle_table = table(flaps::kNeedleMarks);

constinit FailureList face_failures{}, marker_failures{}, needle_failures{};

constinit Needle needle = {
    .header = {.kind = ElementKind::Needle,
               .bitmap_id = flaps::kNeedleId,
               .position = {flaps::kPivotX, flaps::kPivotY},
               .offset = {flaps::kNeedlePivotX, flaps::kNeedlePivotY},
               .gauge = &gauge_header,
               .children = nullptr,
               .failures = needle_failures},
    .var = {.token = flaps::kNeedleToken},
    .table = needle_table.data(),
    .rows = needle_table.size(),
    .callback = flaps_needle_cb,
};
constinit ElementHeader* marker_children[] = {&needle.header, nullptr};

constinit Slider marker = {
    .header = {.kind = ElementKind::Slider,
               .bitmap_id = flaps::kMarkerId,
               .position = {flaps::kMarkerX, flaps::kMarkerY},
               .gauge = &gauge_header,
               .children = marker_children,
               .failures = marker_failures},
    .horizontal = {.var = {.token = 0}, .scale = 0},
    .vertical = {.var = {.token = flaps::kFlapsToken}, .scale = kMarkerScale},
    .horizontal_callback = standard_slider_x_cb,
    .vertical_callback = flaps_slider_cb,
};
constinit ElementHeader* face_children[] = {&marker.header, nullptr};

constinit StaticImage face = background(flaps::kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Flaps position indicator"),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_FlapsInd", root, mouse_areas, service<>);
