// The gauge template: what every module is built from.
//
// A gauge's folder defines `gauge::gauge_header` and the records it names; this header gives it
// the exports, the host services, the standard callbacks, the service callback template and
// small constructors that keep the records readable as tables.
#pragma once

#include <cstdint>

#include "framework/records.h"
#include "framework/sound_binding.h"

namespace gauge {

// The module's one gauge, defined by the gauge's own records.
extern GaugeHeader gauge_header;

}  // namespace gauge

extern "C" {
extern gauge::ModuleLinkage Linkage;
extern gauge::ModuleImports ImportTable;
}

namespace gauge {

// Every host service is reached through the table the host wrote into ImportTable.
inline PanelServices* services() { return ImportTable.panel.services; }

inline void send_key_event(uint32_t event_id, uint32_t value) {
  services()->trigger_key_event(event_id, value);
}

// Clamps are written as two tests in a fixed order, so a NaN fails both and passes unchanged.
constexpr double clamp(double v, double lo, double hi) {
  if (v > hi) return hi;
  if (v < lo) return lo;
  return v;
}

template <typename Element>
inline void set_bright(Element* e) {
  e->header.image_flags |= image_flags::kBright;
}

// The standard element callback: sets Bright and returns the value of the binding it serves,
// one variant per binding slot since a callback only receives the element record.
inline double GAUGE_CALL standard_needle_cb(Needle* e) { set_bright(e); return e->var.value; }
inline double GAUGE_CALL standard_icon_cb(Icon* e) { set_bright(e); return e->var.value; }
inline double GAUGE_CALL standard_slider_x_cb(Slider* e) { set_bright(e); return e->horizontal.var.value; }
inline double GAUGE_CALL standard_slider_y_cb(Slider* e) { set_bright(e); return e->vertical.var.value; }
inline double GAUGE_CALL standard_sprite_x_cb(Sprite* e) { set_bright(e); return e->horizontal.var.value; }
inline double GAUGE_CALL standard_sprite_y_cb(Sprite* e) { set_bright(e); return e->vertical.var.value; }
inline double GAUGE_CALL standard_sprite_rot_cb(Sprite* e) { set_bright(e); return e->rotation.var.value; }

// The click form of the MouseCallback convention: one key event with value 0, return 0.
template <uint32_t EventId>
uint32_t GAUGE_CALL send_on_click(const MousePoint*, uint32_t) {
  send_key_event(EventId, 0);
  return 0;
}

// Steps a gauge may add to the template's service callback. A gauge passes a struct with any
// of these static functions to `service`; missing ones add nothing.
//   pre_install()  at PreInstall
//   pre_update()   at PreUpdate, after the sound binding
//   pre_kill()     at PreKill, after the sound binding's terminate and release
struct NoAdditions {};

template <typename Additions = NoAdditions>
void GAUGE_CALL service(GaugeHeader*, int32_t service_id, uint32_t) {
  switch (static_cast<ServiceId>(service_id)) {
    case ServiceId::PreInstall:
      if constexpr (requires { Additions::pre_install(); }) Additions::pre_install();
      break;
    case ServiceId::PreInitialize:
      sound.initialize();
      break;
    case ServiceId::PreUpdate:
      sound.update();
      if constexpr (requires { Additions::pre_update(); }) Additions::pre_update();
      break;
    case ServiceId::PreKill:
      sound.kill();
      if constexpr (requires { Additions::pre_kill(); }) Additions::pre_kill();
      break;
    default:
      break;
  }
}

// The earlier, reduced form of the template: binds the sound library at PreInitialize and
// releases it at PreKill; every other service returns at once.
void GAUGE_CALL reduced_service(GaugeHeader*, int32_t service_id, uint32_t);

// Constructors for the mouse-area list, in the order the list takes them.
inline constexpr TooltipArgs kNoTooltipArgs{0};

constexpr MouseArea parent_area() { return {.kind = MouseAreaKind::Parent}; }
constexpr MouseArea tooltip_area(const char* text) {
  return {.kind = MouseAreaKind::Tooltip, .target = {.text = text}, .argument = kNoTooltipArgs};
}
constexpr MouseArea child_area(Box box, int32_t cursor, uint32_t flags, MouseCallback callback) {
  return {.kind = MouseAreaKind::Child, .box = box, .cursor = cursor, .flags = flags,
          .target = {.callback = callback}};
}
constexpr MouseArea end_parent_area() { return {.kind = MouseAreaKind::EndParent}; }
constexpr MouseArea end_of_list_area() { return {.kind = MouseAreaKind::EndOfList}; }

// The root of every gauge: its background, a StaticImage at (0, 0).
constexpr StaticImage background(uint32_t bitmap_id, ElementHeader** children, FailureRecord* failures) {
  return {.header = {.kind = ElementKind::StaticImage,
                     .bitmap_id = bitmap_id,
                     .gauge = &gauge_header,
                     .children = children,
                     .failures = failures}};
}

// The gauge header: everything but the name, the root, the mouse areas and the service callback
// is the same in every gauge.
constexpr GaugeHeader header(const char* name, ElementHeader** root, MouseArea* mouse_areas,
                             GaugeServiceCallback service_callback) {
  return {.name = name, .root = root, .mouse_areas = mouse_areas, .service = service_callback};
}

}  // namespace gauge
