// A gauge that tells whether a "GaugeSound" library is loaded in its process: a click sends key
// event 54322 with value 1 when it is, 0 when it is not. The template's service binds the
// library as every gauge does, so the answer is what the shipped gauges find.
#include <windows.h>

#include "framework/gauge.h"

using namespace gauge;

static uint32_t GAUGE_CALL sound_loaded_cb(const MousePoint*, uint32_t) {
  send_key_event(54322, GetModuleHandleA("GaugeSound") != nullptr ? 1 : 0);
  return 0;
}

constinit Chain chain{background(0x100)};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list(
    child_area({0, 0, 100, 100}, cursor::kHand, mouse_flags::kLeftClick, sound_loaded_cb));

constinit GaugeHeader gauge::gauge_header = header("sound_probe", root, mouse_areas, service<>);
