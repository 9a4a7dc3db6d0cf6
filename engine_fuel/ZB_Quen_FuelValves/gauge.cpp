// ZB_Quen_FuelValves: the engines' fuel valves. Four handles show their valves' states; a click
// on a handle sends that valve's key event, and the handle follows when the valve has moved.
#include "engine_fuel/ZB_Quen_FuelValves/fuel_valves.h"
#include "framework/gauge.h"

using namespace gauge;
using fuel_valves::kHandleY;
using fuel_valves::kValves;

constexpr MouseCallback fuel_valve1_click_cb = send_on_click<kValves[0].event>;
constexpr MouseCallback fuel_valve2_click_cb = send_on_click<kValves[1].event>;
constexpr MouseCallback fuel_valve3_click_cb = send_on_click<kValves[2].event>;
constexpr MouseCallback fuel_valve4_click_cb = send_on_click<kValves[3].event>;
static_assert(kValves[0].event == 66494 && kValves[3].event == 66497);

// A handle has two pictures, the first for a closed valve and the second for an open one.
constexpr Icon handle(const fuel_valves::Valve& v) {
  return icon(v.bitmap_id, {v.x, kHandleY}, v.token, 2, standard_icon_cb);
}

constinit Chain chain{background(fuel_valves::kFaceId), each(kValves, handle)};
constinit ElementHeader* root[] = {chain.first()};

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
