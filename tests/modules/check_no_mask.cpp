// A gauge whose sprite has no mask: its bitmap is the last of the kinds artwork's icon
// pictures (0x1402), and no bitmap 0x1403 follows it.
#include "framework/gauge.h"

using namespace gauge;

constinit Chain chain{
    background(0x100),
    sprite(0x1402, {0, 0}, {50, 50}, {0, 0, standard_sprite_x_cb}, {0, 0, standard_sprite_y_cb},
           {0, 0, standard_sprite_rot_cb}),
};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list();

constinit GaugeHeader gauge::gauge_header = header("check_no_mask", root, mouse_areas, service<>);
