// ZB_Quen_Throt: the throttle quadrant. Four lever sliders follow the engines' throttle
// positions; dragging a lever commands its engine's throttle through a key event.
#include "engine_fuel/ZB_Quen_Throt/throttle.h"
#include "framework/gauge.h"

using namespace gauge;
using throttle::kLevers;

// A drag sends (100 - y) * 100 for the point's height in the lever's area, unclamped: 10000 at
// the area's top edge, 0 at y = 100.
template <int Lever>
static uint32_t GAUGE_CALL lever_drag(const MousePoint* position, uint32_t) {
  send_key_event(kLevers[Lever].event, static_cast<uint32_t>((100 - position->y) * 100));
  return 0;
}

constexpr MouseCallback throttle_lever1_drag_cb = lever_drag<0>;
constexpr MouseCallback throttle_lever2_drag_cb = lever_drag<1>;
constexpr MouseCallback throttle_lever3_drag_cb = lever_drag<2>;
constexpr MouseCallback throttle_lever4_drag_cb = lever_drag<3>;

// A lever climbs 140 pixels over the throttle's range 0..16384.
constexpr double kLeverScale = -double(throttle::kLeverTravel) / 16384;
static_assert(kLeverScale == -0.008544921875);

constinit FailureList housing_failures{}, lever1_failures{}, lever2_failures{},
    lever3_failures{}, lever4_failures{};

constexpr Slider lever(int i, FailureRecord* failures, ElementHeader** children) {
  return {
      .header = {.kind = ElementKind::Slider,
                 .bitmap_id = kLevers[i].bitmap_id,
                 .position = {kLevers[i].x, throttle::kLeverRestY},
                 .gauge = &gauge_header,
                 .children = children,
                 .failures = failures},
      .horizontal = {.var = {.token = 0}, .scale = 0},
      .vertical = {.var = {.token = kLevers[i].token}, .scale = kLeverScale},
      .horizontal_callback = standard_slider_x_cb,
      .vertical_callback = standard_slider_y_cb,
  };
}

constinit Slider lever4 = lever(3, lever4_failures, nullptr);
constinit ElementHeader* lever3_children[] = {&lever4.header, nullptr};
constinit Slider lever3 = lever(2, lever3_failures, lever3_children);
constinit ElementHeader* lever2_children[] = {&lever3.header, nullptr};
constinit Slider lever2 = lever(1, lever2_failures, lever2_children);
constinit ElementHeader* lever1_children[] = {&lever2.header, nullptr};
constinit Slider lever1 = lever(0, lever1_failures, lever1_children);
constinit ElementHeader* housing_children[] = {&lever1.header, nullptr};

constinit StaticImage housing = background(throttle::kHousingId, housing_children, housing_failures);
constinit ElementHeader* root[] = {&housing.header};

constexpr Box area(int i) {
  return {kLevers[i].area[0], kLevers[i].area[1], kLevers[i].area[2], kLevers[i].area[3]};
}

constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Throttle quadrant"),
    child_area(area(0), cursor::kHand, mouse_flags::kLeftDrag, throttle_lever1_drag_cb),
    child_area(area(1), cursor::kHand, mouse_flags::kLeftDrag, throttle_lever2_drag_cb),
    child_area(area(2), cursor::kHand, mouse_flags::kLeftDrag, throttle_lever3_drag_cb),
    child_area(area(3), cursor::kHand, mouse_flags::kLeftDrag, throttle_lever4_drag_cb),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_Throt", root, mouse_areas, service<>);
