// ZB_Quen_FuelValves: the engines' fuel valves. Four handles show their valves' states; a click
// on a handle sends that valve's key event, and the handle follows when the valve has moved.
#include "engine_fuel/ZB_Quen_FuelValves/fuel_valves.h"
#include "framework/gauge.h"

using namespace gauge;
using fuel_valves::kHandleY;
using fuel_valves::kValves;

// A handle has two pictures, the first for a closed valve and the second for an open one.
constexpr Icon handle(const fuel_valves::Valve& v) {
  return icon(v.bitmap_id, {v.x, kHandleY}, v.token, 2, standard_icon_cb);
}

constinit Chain chain{background(fuel_valves::kFaceId), each(kValves, handle)};
constinit ElementHeader* root[] = {chain.first()};

// A click on a handle sends its valve's key event.
constexpr auto handle_area = [](const fuel_valves::Valve& v, auto i) {
  return child_area(v.area, cursor::kHand, mouse_flags::kLeftClick,
                    send_on_click<kValves[i].event>);
};
static_assert(kValves[0].event == 66494 && kValves[3].event == 66497);

constinit auto mouse_areas =
    mouse_list(tooltip_area("Eng. Fuel Valves"), each(kValves, handle_area));

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_FuelValves", root, mouse_areas, service<>);
