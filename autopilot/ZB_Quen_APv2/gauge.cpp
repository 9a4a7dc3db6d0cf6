// ZB_Quen_APv2: the autopilot control panel. The master switch, its lamp and the eight mode
// buttons are two-picture Icons that follow the simulator's autopilot variables; a click only
// sends the control's key event, and the picture changes when the simulator answers.
#include "autopilot/ZB_Quen_APv2/autopilot.h"
#include "framework/gauge.h"

using namespace gauge;
using namespace autopilot;

constexpr MouseCallback ap_master_click_cb = send_on_click<65580>;
constexpr MouseCallback ap_hdg_click_cb = send_on_click<65798>;
constexpr MouseCallback ap_alt_click_cb = send_on_click<65799>;
constexpr MouseCallback ap_spd_click_cb = send_on_click<65891>;
constexpr MouseCallback ap_mach_click_cb = send_on_click<65915>;
constexpr MouseCallback ap_nav_click_cb = send_on_click<65729>;
constexpr MouseCallback ap_appr_click_cb = send_on_click<65724>;
constexpr MouseCallback ap_bc_click_cb = send_on_click<65810>;
constexpr MouseCallback ap_gps_click_cb = send_on_click<66375>;

// A control shows its variable's state: picture 0 off or dark, picture 1 on or lit.
constexpr Icon control(const Control& c) {
  return icon(c.bitmap_id, c.position, c.token, 2, standard_icon_cb);
}

constinit Chain chain{background(kFaceId), control(kMaster),
                      icon(kLampId, kLamp, kMaster.token, 2, standard_icon_cb),
                      each(kButtons, control)};
constinit ElementHeader* root[] = {chain.first()};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Autopilot"),
    child_area(kMaster.box, cursor::kHand, mouse_flags::kLeftClick, ap_master_click_cb),
    child_area(kHdg.box, cursor::kHand, mouse_flags::kLeftClick, ap_hdg_click_cb),
    child_area(kAlt.box, cursor::kHand, mouse_flags::kLeftClick, ap_alt_click_cb),
    child_area(kSpd.box, cursor::kHand, mouse_flags::kLeftClick, ap_spd_click_cb),
    child_area(kMach.box, cursor::kHand, mouse_flags::kLeftClick, ap_mach_click_cb),
    child_area(kNav.box, cursor::kHand, mouse_flags::kLeftClick, ap_nav_click_cb),
    child_area(kAppr.box, cursor::kHand, mouse_flags::kLeftClick, ap_appr_click_cb),
    child_area(kBc.box, cursor::kHand, mouse_flags::kLeftClick, ap_bc_click_cb),
    child_area(kGps.box, cursor::kHand, mouse_flags::kLeftClick, ap_gps_click_cb),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header = header("ZB_Quen_APv2", root, mouse_areas, service<>);
