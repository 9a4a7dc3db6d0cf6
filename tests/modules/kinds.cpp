// A gauge with one element of every kind, each binding on the standard element callback.
#include "framework/gauge.h"

using namespace gauge;

constexpr Mark kMarks[] = {{50, 10, 0}, {90, 50, 50}, {50, 90, 100}};
constinit auto needle_table = calibration(kMarks);

constinit Chain chain{
    background(0x100),
    needle(0x1200, {50, 50}, {5, 3}, 1001, needle_table, standard_needle_cb),
    slider(0x1300, {5, 5}, {1002, 1.0, standard_slider_x_cb}, {1003, 1.0, standard_slider_y_cb}),
    icon(0x1400, {10, 70}, 1004, 3, standard_icon_cb),
    sprite(0x1500, {0, 0}, {50, 50}, {1005, 1.0, standard_sprite_x_cb},
           {1006, 1.0, standard_sprite_y_cb}, {1007, 1.0, standard_sprite_rot_cb}),
};
constinit ElementHeader* root[] = {chain.first()};

// Reports what the host passed: the flag as the event id, the point packed into the value.
static uint32_t GAUGE_CALL probe_cb(const MousePoint* p, uint32_t flags) {
  // Narrowing y to 16 bits first keeps a negative y from sign-extending over x in the upper half.
  // The point (12, 34) gives 12 * 65536 + 34 = 786466.
  send_key_event(flags, uint32_t(uint16_t(p->x)) << 16 | uint16_t(p->y));
  return 0;
}

// Areas 1 and 2 overlap from (20, 20) to (30, 30).
constinit auto mouse_areas =
    mouse_list(tooltip_area("Every kind"),
               child_area({10, 10, 20, 20}, cursor::kHand, mouse_flags::kLeftClick, probe_cb),
               child_area({20, 20, 20, 20}, cursor::kUpArrow,
                          mouse_flags::kLeftClick | mouse_flags::kRepeat, probe_cb),
               child_area({50, 0, 30, 30}, cursor::kDownArrow, mouse_flags::kLeftDrag, probe_cb));

#ifdef REDUCED_TEMPLATE
// The same elements and mouse areas with another service; the reload test recognises this build by
// its name.
constinit GaugeHeader gauge::gauge_header =
    header("kinds_reduced", root, mouse_areas, reduced_service);
#else
constinit GaugeHeader gauge::gauge_header = header("kinds", root, mouse_areas, service<>);
#endif
