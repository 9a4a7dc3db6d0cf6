// ZB_Quen_APv2: the autopilot control panel. The master switch, its lamp and the eight mode
// buttons are two-picture Icons that follow the simulator's autopilot variables; a click only
// sends the control's key event, and the picture changes when the simulator answers.
#include "autopilot/ZB_Quen_APv2/autopilot.h"
#include "framework/gauge.h"

using namespace gauge;
using namespace autopilot;

// A control shows its variable's state: picture 0 off or dark, picture 1 on or lit.
constexpr Icon control(const Control& c) {
  return icon(c.bitmap_id, c.position, c.token, 2, standard_icon_cb);
}

constinit Chain chain{background(kFaceId), control(kMaster),
                      icon(kLampId, kLamp, kMaster.token, 2, standard_icon_cb),
                      each(kButtons, control)};
constinit ElementHeader* root[] = {chain.first()};

// A click sends the control's key event.
template <const Control& C>
constexpr MouseArea click_area() {
  return child_area(C.box, cursor::kHand, mouse_flags::kLeftClick, send_on_click<C.event>);
}

constinit auto mouse_areas =
    mouse_list(tooltip_area("Autopilot"), click_area<kMaster>(),
               each(kButtons, [](const Control&, auto i) { return click_area<kButtons[i]>(); }));

// The element tree and the click areas meet only here; nothing else links a picture to its box.
constinit GaugeHeader gauge::gauge_header = header("ZB_Quen_APv2", root, mouse_areas, service<>);
