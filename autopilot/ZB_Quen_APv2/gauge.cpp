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

constinit FailureList face_failures{}, master_failures{}, lamp_failures{}, hdg_failures{},
    alt_failures{}, spd_failures{}, mach_failures{}, nav_failures{}, appr_failures{},
    bc_failures{}, gps_failures{};

constexpr Icon icon(unsigned bitmap_id, int x, int y, unsigned token, FailureRecord* failures,
                    ElementHeader** children) {
  return {
      .header = {.kind = ElementKind::Icon,
                 .bitmap_id = bitmap_id,
                 .position = {x, y},
                 .gauge = &gauge_header,
                 .children = children,
                 .failures = failures},
      .var = {.token = token},
      .picture_count = 2,
      .callback = standard_icon_cb,
  };
}
constexpr Icon icon(const Control& c, FailureRecord* failures, ElementHeader** children) {
  return icon(c.bitmap_id, c.x, c.y, c.token, failures, children);
}

constinit Icon gps = icon(kGps, gps_failures, nullptr);
constinit ElementHeader* bc_children[] = {&gps.header, nullptr};
constinit Icon bc = icon(kBc, bc_failures, bc_children);
constinit ElementHeader* appr_children[] = {&bc.header, nullptr};
constinit Icon appr = icon(kAppr, appr_failures, appr_children);
constinit ElementHeader* nav_children[] = {&appr.header, nullptr};
constinit Icon nav = icon(kNav, nav_failures, nav_children);
constinit ElementHeader* mach_children[] = {&nav.header, nullptr};
constinit Icon mach = icon(kMach, mach_failures, mach_children);
constinit ElementHeader* spd_children[] = {&mach.header, nullptr};
constinit Icon spd = icon(kSpd, spd_failures, spd_children);
constinit ElementHeader* alt_children[] = {&spd.header, nullptr};
constinit Icon alt = icon(kAlt, alt_failures, alt_children);
constinit ElementHeader* hdg_children[] = {&alt.header, nullptr};
constinit Icon hdg = icon(kHdg, hdg_failures, hdg_children);
constinit ElementHeader* lamp_children[] = {&hdg.header, nullptr};
constinit Icon lamp = icon(kLampId, kLampX, kLampY, kMaster.token, lamp_failures, lamp_children);
constinit ElementHeader* master_children[] = {&lamp.header, nullptr};
constinit Icon master = icon(kMaster, master_failures, master_children);
constinit ElementHeader* face_children[] = {&master.header, nullptr};

constinit StaticImage face = background(kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

constexpr MouseArea click(const Control& c, MouseCallback callback) {
  return child_area({c.box[0], c.box[1], c.box[2], c.box[3]}, cursor::kHand,
                    mouse_flags::kLeftClick, callback);
}

constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Autopilot"),
    click(kMaster, ap_master_click_cb),
    click(kHdg, ap_hdg_click_cb),
    click(kAlt, ap_alt_click_cb),
    click(kSpd, ap_spd_click_cb),
    click(kMach, ap_mach_click_cb),
    click(kNav, ap_nav_click_cb),
    click(kAppr, ap_appr_click_cb),
    click(kBc, ap_bc_click_cb),
    click(kGps, ap_gps_click_cb),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_APv2", root, mouse_areas, service<>);
