// ZB_Quen_FuelValves: the engines' fuel valves. Four handles show their valves' states; a click
// on a handle sends that valve's key event, and the handle follows when the valve has moved.
#include "engine_fuel/ZB_Quen_FuelValves/fuel_valves.h"
#include "framework/gauge.h"

using namespace gauge;
using fuel_valves::kHandleY;
using fuel_valves::kValves;

// The event is a template argument, so each handle needs its own instantiation; this one carries
// 66494 from the first row of the valve table.
constexpr MouseCallback fuel_valve1_click_cb = send_on_click<kValves[0].event>;
constexpr MouseCallback fuel_valve2_click_cb = send_on_click<kValves[1].event>;
constexpr MouseCallback fuel_valve3_click_cb = send_on_click<kValves[2].event>;
constexpr MouseCallback fuel_valve4_click_cb = send_on_click<kValves[3].event>;
// Ties the table's order to the engines: row 0 must stay engine 1 and row 3 engine 4, because
// callbacks, icons and click areas all pick their valve by index.
static_assert(kValves[0].event == 66494 && kValves[3].event == 66497);

constinit FailureList face_failures{}, valve1_failures{}, valve2_failures{}, valve3_failures{},
    valve4_failures{};

// A handle has two pictures, the first for a closed valve and the second for an open one.
constinit Icon valve4 = icon(kValves[3].bitmap_id, {kValves[3].x, kHandleY}, kValves[3].token, 2,
                             standard_icon_cb, valve4_failures, nullptr);
// The handles form a chain, each the only child of the one before, so they are defined last to
// first: a list can only take the address of a record already declared. The null ends the list.
constinit ElementHeader* valve3_children[] = {&valve4.header, nullptr};
constinit Icon valve3 = icon(kValves[2].bitmap_id, {kValves[2].x, kHandleY}, kValves[2].token, 2,
                             standard_icon_cb, valve3_failures, valve3_children);
constinit ElementHeader* valve2_children[] = {&valve3.header, nullptr};
constinit Icon valve2 = icon(kValves[1].bitmap_id, {kValves[1].x, kHandleY}, kValves[1].token, 2,
                             standard_icon_cb, valve2_failures, valve2_children);
constinit ElementHeader* valve1_children[] = {&valve2.header, nullptr};
// With token 895 at 0 this shows bitmap 0x1200, at 1 bitmap 0x1201, both at x 70, y 4.
constinit Icon valve1 = icon(kValves[0].bitmap_id, {kValves[0].x, kHandleY}, kValves[0].token, 2,
                             standard_icon_cb, valve1_failures, valve1_children);
constinit ElementHeader* face_children[] = {&valve1.header, nullptr};

constinit StaticImage face = background(fuel_valves::kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

// The four click areas sit between the parent's opening and closing entries, and the end-of-list
// entry must stay last. Valve 1's area spans x 79 to 98 and y 16 to 50, narrower than its 42-pixel
// frame.
constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Eng. Fuel Valves"),
    child_area(kValves[0].area, cursor::kHand, mouse_flags::kLeftClick, fuel_valve1_click_cb),
    child_area(kValves[1].area, cursor::kHand, mouse_flags::kLeftClick, fuel_valve2_click_cb),
    child_area(kValves[2].area, cursor::kHand, mouse_flags::kLeftClick, fuel_valve3_click_cb),
    child_area(kValves[3].area, cursor::kHand, mouse_flags::kLeftClick, fuel_valve4_click_cb),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_FuelValves", root, mouse_areas, service<>);
