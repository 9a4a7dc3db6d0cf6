// The gauge template: what every module is built from.
//
// A gauge's folder defines `gauge::gauge_header` and the records it names; this header gives it
// the exports, the host services, the standard callbacks, the service callback template and
// small constructors that keep the records readable as tables.
#pragma once

#include <array>
#include <cstddef>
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
// clang-format off
inline double GAUGE_CALL standard_needle_cb(Needle* e) { set_bright(e); return e->var.value; }
inline double GAUGE_CALL standard_icon_cb(Icon* e) { set_bright(e); return e->var.value; }
inline double GAUGE_CALL standard_slider_x_cb(Slider* e) { set_bright(e); return e->horizontal.var.value; }
inline double GAUGE_CALL standard_slider_y_cb(Slider* e) { set_bright(e); return e->vertical.var.value; }
inline double GAUGE_CALL standard_sprite_x_cb(Sprite* e) { set_bright(e); return e->horizontal.var.value; }
inline double GAUGE_CALL standard_sprite_y_cb(Sprite* e) { set_bright(e); return e->vertical.var.value; }
inline double GAUGE_CALL standard_sprite_rot_cb(Sprite* e) { set_bright(e); return e->rotation.var.value; }
// clang-format on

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
    case ServiceId::PreInitialize: sound.initialize(); break;
    case ServiceId::PreUpdate:
      sound.update();
      if constexpr (requires { Additions::pre_update(); }) Additions::pre_update();
      break;
    case ServiceId::PreKill:
      sound.kill();
      if constexpr (requires { Additions::pre_kill(); }) Additions::pre_kill();
      break;
    default: break;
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
  return {.kind = MouseAreaKind::Child,
          .box = box,
          .cursor = cursor,
          .flags = flags,
          .target = {.callback = callback}};
}
constexpr MouseArea end_parent_area() { return {.kind = MouseAreaKind::EndParent}; }
constexpr MouseArea end_of_list_area() { return {.kind = MouseAreaKind::EndOfList}; }

// Constructors for the elements, one per kind. Each takes what a gauge says about its element
// and leaves every other field as the format starts it; the chain (the element's failure list
// and its children) comes last.

// The root of every gauge: its background, a StaticImage at (0, 0).
constexpr StaticImage background(uint32_t bitmap_id, ElementHeader** children,
                                 FailureRecord* failures) {
  return {.header = {.kind = ElementKind::StaticImage,
                     .bitmap_id = bitmap_id,
                     .gauge = &gauge_header,
                     .children = children,
                     .failures = failures}};
}

// A needle's calibration table as the host reads it and works in: the marks of a geometry
// header, row for row in their stored order.
template <std::size_t Rows>
using Calibration = std::array<NonlinearityPoint, Rows>;

template <std::size_t Rows>
constexpr Calibration<Rows> calibration(const Mark (&marks)[Rows]) {
  Calibration<Rows> table{};
  for (std::size_t i = 0; i < Rows; ++i)
    table[i] = {.x = marks[i].x, .y = marks[i].y, .value = marks[i].value};
  return table;
}

// A needle drawn at `position` on the gauge and turned about the point `pivot` of its bitmap,
// so that it points at the calibration row of the callback's result.
template <std::size_t Rows>
constexpr Needle needle(uint32_t bitmap_id, Point position, Point pivot, uint32_t token,
                        Calibration<Rows>& table, NeedleCallback callback, FailureRecord* failures,
                        ElementHeader** children) {
  return {.header = {.kind = ElementKind::Needle,
                     .bitmap_id = bitmap_id,
                     .position = position,
                     .offset = pivot,
                     .gauge = &gauge_header,
                     .children = children,
                     .failures = failures},
          .var = {.token = token},
          .table = table.data(),
          .rows = Rows,
          .callback = callback};
}

// One moving axis of a slider or a sprite: the variable it follows (0 for none), the pixels or
// degrees per unit of the callback's result, and the callback.
template <typename Callback>
struct Axis {
  uint32_t token = 0;
  double scale = 0;
  Callback callback = nullptr;
};

// A bitmap at `position` moved right and down by its two axes.
constexpr Slider slider(uint32_t bitmap_id, Point position, Axis<SliderCallback> horizontal,
                        Axis<SliderCallback> vertical, FailureRecord* failures,
                        ElementHeader** children) {
  return {.header = {.kind = ElementKind::Slider,
                     .bitmap_id = bitmap_id,
                     .position = position,
                     .gauge = &gauge_header,
                     .children = children,
                     .failures = failures},
          .horizontal = {.var = {.token = horizontal.token}, .scale = horizontal.scale},
          .vertical = {.var = {.token = vertical.token}, .scale = vertical.scale},
          .horizontal_callback = horizontal.callback,
          .vertical_callback = vertical.callback};
}

// One of `pictures` bitmaps (bitmap_id, bitmap_id + 1, ...) at `position`: the picture the
// callback's result numbers.
constexpr Icon icon(uint32_t bitmap_id, Point position, uint32_t token, uint32_t pictures,
                    IconCallback callback, FailureRecord* failures, ElementHeader** children) {
  return {.header = {.kind = ElementKind::Icon,
                     .bitmap_id = bitmap_id,
                     .position = position,
                     .gauge = &gauge_header,
                     .children = children,
                     .failures = failures},
          .var = {.token = token},
          .picture_count = pictures,
          .callback = callback};
}

// A bitmap whose centre is drawn at `centre` on the gauge, shifted by two axes and turned about
// that centre by the third, seen through its mask (the next bitmap id) placed at `position`.
constexpr Sprite sprite(uint32_t bitmap_id, Point position, Point centre,
                        Axis<SpriteCallback> horizontal, Axis<SpriteCallback> vertical,
                        Axis<SpriteCallback> rotation, FailureRecord* failures,
                        ElementHeader** children) {
  return {.header = {.kind = ElementKind::Sprite,
                     .bitmap_id = bitmap_id,
                     .position = position,
                     .offset = centre,
                     .gauge = &gauge_header,
                     .children = children,
                     .failures = failures},
          .horizontal = {.var = {.token = horizontal.token}, .scale = horizontal.scale},
          .vertical = {.var = {.token = vertical.token}, .scale = vertical.scale},
          .rotation = {.var = {.token = rotation.token}, .scale = rotation.scale},
          .horizontal_callback = horizontal.callback,
          .vertical_callback = vertical.callback,
          .rotation_callback = rotation.callback};
}

// The gauge header: everything but the name, the root, the mouse areas and the service callback
// is the same in every gauge.
constexpr GaugeHeader header(const char* name, ElementHeader** root, MouseArea* mouse_areas,
                             GaugeServiceCallback service_callback) {
  return {.name = name, .root = root, .mouse_areas = mouse_areas, .service = service_callback};
}

}  // namespace gauge
