// ZB_Quen_VSI: the vertical speed indicator. The main needle shows the vertical speed read from
// a variable of the gauge's own, refreshed at every PreUpdate; the rim marker shows a second
// vertical speed on the same dial.
#include <array>
#include <cstddef>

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

template <std::size_t N>
constexpr std::array<NonlinearityPoint, N> table(const vsi::Mark (&marks)[N]) {
  std::array<NonlinearityPoint, N> rows{};
  for (std::size_t i = 0; i < N; ++i) rows[i] = {.x = marks[i].x, .y = marks[i].y, .value = marks[i].value};
  return rows;
}

constinit auto needle_table = table(vsi::kNeedleMarks);
constinit auto marker_table = table(vsi::kMarkerMarks);

constinit FailureList face_failures{}, overlay_failures{}, needle_failures{}, marker_failures{};

constinit Needle marker = {
    .header = {.kind = ElementKind::Needle,
               .bitmap_id = vsi::kMarkerId,
               .position = {vsi::kPivotX, vsi::kPivotY},
               .offset = {vsi::kMarkerPivotX, vsi::kMarkerPivotY},
               .gauge = &gauge_header,
               .children = nullptr,
               .failures = marker_failures},
    .var = {.token = vsi::kMarkerToken},
    .table = marker_table.data(),
    .rows = marker_table.size(),
    .callback = vsi_marker_cb,
};
constinit ElementHeader* needle_children[] = {&marker.header, nullptr};

constinit Needle needle = {
    .header = {.kind = ElementKind::Needle,
               .bitmap_id = vsi::kNeedleId,
               .position = {vsi::kPivotX, vsi::kPivotY},
               .offset = {vsi::kNeedlePivotX, vsi::kNeedlePivotY},
               .gauge = &gauge_header,
               .children = needle_children,
               .failures = needle_failures},
    .var = {.token = vsi::kVerticalSpeedToken},
    .table = needle_table.data(),
    .rows = needle_table.size(),
    .callback = vsi_needle_cb,
};
constinit ElementHeader* overlay_children[] = {&needle.header, nullptr};

// Bound to token 0, so it always shows its first picture, which is the face again.
constinit Icon overlay = {
    .header = {.kind = ElementKind::Icon,
               .bitmap_id = vsi::kOverlayId,
               .position = {0, 0},
               .gauge = &gauge_header,
               .children = overlay_children,
               .failures = overlay_failures},
    .var = {.token = 0},
    .picture_count = 2,
    .callback = standard_icon_cb,
};
constinit ElementHeader* face_children[] = {&overlay.header, nullptr};

constinit StaticImage face = background(vsi::kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Vertical Speed Indicator"),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_VSI", root, mouse_areas, service<RefreshVerticalSpeed>);
