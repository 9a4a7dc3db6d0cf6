// A gauge whose first per-phase routine lies outside the module's image: an absolute address,
// which no base relocation moves.
#include "framework/gauge.h"

using namespace gauge;

asm(R"(
    .globl _outside_the_image
    .set _outside_the_image, 0x10
)");
extern "C" char outside_the_image[] asm("_outside_the_image");

constinit Chain chain{background(0x100)};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list();

constinit GaugeHeader gauge::gauge_header = {
    .name = "check_phase_outside",
    .root = root,
    .phase_routines = {outside_the_image},
    .mouse_areas = mouse_areas.data(),
    .service = service<>,
};
