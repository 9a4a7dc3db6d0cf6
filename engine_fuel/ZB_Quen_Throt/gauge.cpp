// ZB_Quen_Throt: the throttle quadrant. Four lever sliders follow the engines' throttle
// positions; dragging a lever commands its engine's throttle through a key event.
#include "engine_fuel/ZB_Quen_Throt/throttle.h"
#include "framework/gauge.h"

using namespace gauge;
using throttle::kLeverRestY;
using throttle::kLevers;

// A drag sends (100 - y) * 100 for the point's height in the lever's area, unclamped: 10000 at
// the area's top edge, 0 at y = 100.
template <int Lever>
static uint32_t GAUGE_CALL lever_drag(const MousePoint* position, uint32_t) {
  send_key_event(kLevers[Lever].event, static_cast<uint32_t>((100 - position->y) * 100));
  return 0;
}

// A lever climbs 140 pixels over the throttle's full travel.
constexpr double kLeverScale = -double(throttle::kLeverTravel) / kFullTravel;
static_assert(kLeverScale == -0.008544921875);

// A lever never moves sideways; it rises with its engine's throttle.
constexpr Slider lever(const throttle::Lever& l) {
  return slider(l.bitmap_id, {l.x, kLeverRestY}, {0, 0, standard_slider_x_cb},
                {l.token, kLeverScale, standard_slider_y_cb});
}

constinit Chain chain{background(throttle::kHousingId), each(kLevers, lever)};
constinit ElementHeader* root[] = {chain.first()};

// A lever's drag area commands its engine.
constexpr auto lever_area = [](const throttle::Lever& l, auto i) {
  return child_area(l.area, cursor::kHand, mouse_flags::kLeftDrag, lever_drag<i>);
};

constinit auto mouse_areas =
    mouse_list(tooltip_area("Throttle quadrant"), each(kLevers, lever_area));

constinit GaugeHeader gauge::gauge_header = header("ZB_Quen_Throt", root, mouse_areas, service<>);
