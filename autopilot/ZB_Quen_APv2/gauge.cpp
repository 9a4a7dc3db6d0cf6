// ZB_Quen_APv2: the autopilot control panel. The master switch, its lamp and the eight mode
// buttons are two-picture Icons that follow the simulator's autopilot variables; a click only
// sends the control's key event, and the picture changes when the simulator answers.
#include "autopilot/ZB_Quen_APv2/autopilot.h"
#include "framework/gauge.h"

using namespace gauge;
using namespace autopilot;

// Each callback is bound at compile time to one key event id. Which control sends it is decided in
// mouse_areas, where the callback is paired with a box, so a new control needs an entry in both
// places.
constexpr MouseCallback ap_master_click_cb = send_on_click<65580>;
constexpr MouseCallback ap_hdg_click_cb = send_on_click<65798>;
constexpr MouseCallback ap_alt_click_cb = send_on_click<65799>;
constexpr MouseCallback ap_spd_click_cb = send_on_click<65891>;
constexpr MouseCallback ap_mach_click_cb = send_on_click<65915>;
constexpr MouseCallback ap_nav_click_cb = send_on_click<65729>;
constexpr MouseCallback ap_appr_click_cb = send_on_click<65724>;
constexpr MouseCallback ap_bc_click_cb = send_on_click<65810>;
constexpr MouseCallback ap_gps_click_cb = send_on_click<66375>;

// One list per element, each passed to exactly one icon or to the face.
constinit FailureList face_failures{}, master_failures{}, lamp_failures{}, hdg_failures{},
    alt_failures{}, spd_failures{}, mach_failures{}, nav_failures{}, appr_failures{}, bc_failures{},
    gps_failures{};

// The chain is built from its far end, because each child array takes the address of an element
// already defined. gps has no children, hence the nullptr.
constinit Icon gps =
    icon(kGps.bitmap_id, kGps.position, kGps.token, 2, standard_icon_cb, gps_failures, nullptr);
// A button inserted between two others must list the later one as its child and be named in the
// earlier one's array, or the rest of the chain drops out.
constinit ElementHeader* bc_children[] = {&gps.header, nullptr};
constinit Icon bc =
    icon(kBc.bitmap_id, kBc.position, kBc.token, 2, standard_icon_cb, bc_failures, bc_children);
constinit ElementHeader* appr_children[] = {&bc.header, nullptr};
constinit Icon appr = icon(kAppr.bitmap_id, kAppr.position, kAppr.token, 2, standard_icon_cb,
                           appr_failures, appr_children);
constinit ElementHeader* nav_children[] = {&appr.header, nullptr};
constinit Icon nav = icon(kNav.bitmap_id, kNav.position, kNav.token, 2, standard_icon_cb,
                          nav_failures, nav_children);
constinit ElementHeader* mach_children[] = {&nav.header, nullptr};
constinit Icon mach = icon(kMach.bitmap_id, kMach.position, kMach.token, 2, standard_icon_cb,
                           mach_failures, mach_children);
constinit ElementHeader* spd_children[] = {&mach.header, nullptr};
constinit Icon spd = icon(kSpd.bitmap_id, kSpd.position, kSpd.token, 2, standard_icon_cb,
                          spd_failures, spd_children);
constinit ElementHeader* alt_children[] = {&spd.header, nullptr};
constinit Icon alt = icon(kAlt.bitmap_id, kAlt.position, kAlt.token, 2, standard_icon_cb,
                          alt_failures, alt_children);
constinit ElementHeader* hdg_children[] = {&alt.header, nullptr};
constinit Icon hdg = icon(kHdg.bitmap_id, kHdg.position, kHdg.token, 2, standard_icon_cb,
                          hdg_failures, hdg_children);
constinit ElementHeader* lamp_children[] = {&hdg.header, nullptr};
// The lamp takes the switch's token, so both follow variable 103. Its picture, x 30 to 48 and y
// 117 to 135, lies inside the switch's, x 3 to 77 and y 72 to 137, so the two overlap.
constinit Icon lamp =
    icon(kLampId, kLamp, kMaster.token, 2, standard_icon_cb, lamp_failures, lamp_children);
constinit ElementHeader* master_children[] = {&lamp.header, nullptr};
constinit Icon master = icon(kMaster.bitmap_id, kMaster.position, kMaster.token, 2,
                             standard_icon_cb, master_failures, master_children);
constinit ElementHeader* face_children[] = {&master.header, nullptr};

constinit StaticImage face = background(kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

// The child areas must stay between parent_area() and end_parent_area(), with end_of_list_area()
// last. Boxes use the same coordinates as the pictures: the HDG box covers x 46 to 62, inside its
// picture at 40 to 69. No two control boxes overlap.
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

// The element tree and the click areas meet only here; nothing else links a picture to its box.
constinit GaugeHeader gauge::gauge_header = header("ZB_Quen_APv2", root, mouse_areas, service<>);
