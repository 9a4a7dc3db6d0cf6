// ZB_Quen_FuelValves: the engines' fuel valves. Four handles show their valves' states; a click
// on a handle sends that valve's key event, and the handle follows when the valve has moved.
#include "engine_fuel/ZB_Quen_FuelValves/fuel_valves.h"
#include "framework/gauge.h"

using namespace gauge;
using fuel_valves::kValves;

constexpr MouseCallback fuel_valve1_click_cb = send_on_click<kValves[0].event>;
constexpr MouseCallback fuel_valve2_click_cb = send_on_click<kValves[1].event>;
constexpr MouseCallback fuel_valve3_click_cb = send_on_click<kValves[2].event>;
constexpr MouseCallback fuel_valve4_click_cb = send_on_click<kValves[3].event>;
static_assert(kValves[0].event == 66494 && kValves[3].event == 66497);

constinit FailureList face_failures{}, valve1_failures{}, valve2_failures{}, valve3_failures{},
    valve4_failures{};

// A handle: two pictures, the first for a closed valve and the second for an open one.
constexpr Icon handle(int i, FailureRecord* failures, ElementHeader** children) {
  return {
      .header = {.kind = ElementKind::Icon,
                 .bitmap_id = kValves[i].bitmap_id,
                 .position = {kValves[i].x, fuel_valves::kHandleY},
                 .gauge = &gauge_header,
                 .children = children,
                 .failures = failures},
      .var = {.token = kValves[i].token},
      .picture_count = 2,
      .callback = standard_icon_cb,
  };
}

constinit Icon valve4 = handle(3, valve4_failures, nullptr);
constinit ElementHeader* valve3_children[] = {&valve4.header, nullptr};
constinit Icon valve3 = handle(2, valve3_failures, valve3_children);
constinit ElementHeader* valve2_children[] = {&valve3.header, nullptr};
constinit Icon valve2 = handle(1, valve2_failures, valve2_children);
constinit ElementHeader* valve1_children[] = {&valve2.header, nullptr};
constinit Icon valve1 = handle(0, valve1_failures, valve1_children);
constinit ElementHeader* face_children[] = {&valve1.header, nullptr};

constinit StaticImage face = background(fuel_valves::kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

constexpr Box area(int i) {
  return {kValves[i].area[0], kValves[i].area[1], kValves[i].area[2], kValves[i].area[3]};
}

constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Eng. Fuel Valves"),
    child_area(area(0), cursor::kHand, mouse_flags::kLeftClick, fuel_valve1_click_cb),
    child_area(area(1), cursor::kHand, mouse_flags::kLeftClick, fuel_valve2_click_cb),
    child_area(area(2), cursor::kHand, mouse_flags::kLeftClick, fuel_valve3_click_cb),
    child_area(area(3), cursor::kHand, mouse_flags::kLeftClick, fuel_valve4_click_cb),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_FuelValves", root, mouse_areas, service<>);
