// A gauge that imports a toolchain runtime DLL, the stand-in built beside it under the name
// libwinpthread-1.dll: it loads only where that DLL is on the search path. Its click calls it.
#include "framework/gauge.h"

using namespace gauge;

extern "C" __declspec(dllimport) int standin_runtime_call(int value);

static uint32_t GAUGE_CALL click_cb(const MousePoint*, uint32_t) {
  send_key_event(777, uint32_t(standin_runtime_call(1)));
  return 0;
}

constinit Chain chain{background(0x100)};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas =
    mouse_list(child_area({0, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, click_cb));

constinit GaugeHeader gauge::gauge_header =
    header("check_runtime_import", root, mouse_areas, service<>);
