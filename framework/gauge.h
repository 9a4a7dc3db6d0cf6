// The gauge template: what every module is built from.
//
// A gauge's folder defines `gauge::gauge_header` and the records it names; this header gives it
// the exports, the host services, the standard callbacks, the service callback template, small
// constructors that keep the records readable as tables, and the element chain that links
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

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

// ---- Rows over a geometry table --------------------------------------------------------------

namespace rows_detail {
template <std::size_t K>
using At = std::integral_constant<std::size_t, K>;

template <typename Row>
constexpr std::tuple<Row> as_tuple(const Row& r) {
  return {r};
}
template <typename Row, std::size_t N>
constexpr const std::array<Row, N>& as_tuple(const std::array<Row, N>& rows) {
  return rows;
}
// The rows of a list, one row over a table standing for its N records.
template <typename... Rows>
using Flat = decltype(std::tuple_cat(as_tuple(std::declval<Rows>())...));
template <typename... Rows>
constexpr Flat<Rows...> flat(const Rows&... rows) {
  return std::tuple_cat(as_tuple(rows)...);
}
}  // namespace rows_detail

// The records of one row over a table, in the table's order: `make(entry)` gives an entry's
// record, or `make(entry, i)` where the record needs the entry's index as a constant (a mouse
// callback made for it, `send_on_click<kButtons[i].event>`).
template <typename Entry, std::size_t N, typename Make>
constexpr auto each(const Entry (&table)[N], Make make) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    if constexpr (std::is_invocable_v<Make, const Entry&>)
      return std::array{make(table[I])...};
    else
      return std::array{make(table[I], rows_detail::At<I>{})...};
  }
  (std::make_index_sequence<N>{});
}

// The simulator calls every callback as __stdcall: a gauge declares each one with GAUGE_CALL.
// One declared without it does not convert to the callback's type; the constructors take their
// callbacks through this, so that the compiler's first error says what to do.
template <typename Callback, typename Given>
constexpr Callback stdcall_callback(Given given) {
  static_assert(std::is_convertible_v<Given, Callback>,
                "a gauge callback is declared GAUGE_CALL, for the simulator calls it as "
                "__stdcall, and takes its own element: double GAUGE_CALL name(gauge::Needle* e) "
                "for a needle's (Slider*, Icon*, Sprite* for the other kinds'), "
                "uint32_t GAUGE_CALL name(const gauge::MousePoint*, uint32_t) for a mouse area's");
  if constexpr (std::is_convertible_v<Given, Callback>)
    return given;
  else
    return nullptr;
}

// Constructors for the mouse-area list, in the order the list takes them.
inline constexpr TooltipArgs kNoTooltipArgs{0};

constexpr MouseArea parent_area() { return {.kind = MouseAreaKind::Parent}; }
constexpr MouseArea tooltip_area(const char* text) {
  return {.kind = MouseAreaKind::Tooltip, .target = {.text = text}, .argument = kNoTooltipArgs};
}
template <typename Callback>
constexpr MouseArea child_area(Box box, int32_t cursor, uint32_t flags, Callback callback) {
  return {.kind = MouseAreaKind::Child,
          .box = box,
          .cursor = cursor,
          .flags = flags,
          .target = {.callback = stdcall_callback<MouseCallback>(callback)}};
}
constexpr MouseArea end_parent_area() { return {.kind = MouseAreaKind::EndParent}; }
constexpr MouseArea end_of_list_area() { return {.kind = MouseAreaKind::EndOfList}; }

// A gauge's mouse-area list: its areas (a tooltip, children, rows over a table) framed by
// Parent ... EndParent and ended by EndOfList.
template <typename... Rows>
constexpr auto mouse_list(const Rows&... rows) {
  return std::apply(
      [](const auto&... areas) { return std::array<MouseArea, sizeof...(areas)>{areas...}; },
      rows_detail::flat(parent_area(), rows..., end_parent_area(), end_of_list_area()));
}

// Constructors for the elements, one per kind. Each takes what a gauge says about its element
// and leaves every other field as the format starts it; the chain (below) gives each element
// its children and its failure list.

// The first element of every gauge: its background, a StaticImage at (0, 0).
constexpr StaticImage background(uint32_t bitmap_id) {
  return {
      .header = {.kind = ElementKind::StaticImage, .bitmap_id = bitmap_id, .gauge = &gauge_header}};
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
template <std::size_t Rows, typename Callback>
constexpr Needle needle(uint32_t bitmap_id, Point position, Point pivot, uint32_t token,
                        Calibration<Rows>& table, Callback callback) {
  return {.header = {.kind = ElementKind::Needle,
                     .bitmap_id = bitmap_id,
                     .position = position,
                     .offset = pivot,
                     .gauge = &gauge_header},
          .var = {.token = token},
          .table = table.data(),
          .rows = Rows,
          .callback = stdcall_callback<NeedleCallback>(callback)};
}

// What drives one axis of a slider or a sprite: the variable it follows (0 for none), the
// pixels or degrees per unit of the callback's result, and the callback.
template <typename Callback>
struct AxisBinding {
  uint32_t token = 0;
  double scale = 0;
  Callback callback = nullptr;

  template <typename Given = std::nullptr_t>
  constexpr AxisBinding(uint32_t token = 0, double scale = 0, Given callback = nullptr)
      : token(token), scale(scale), callback(stdcall_callback<Callback>(callback)) {}
};

// A bitmap at `position` moved right and down by its two axes.
constexpr Slider slider(uint32_t bitmap_id, Point position, AxisBinding<SliderCallback> horizontal,
                        AxisBinding<SliderCallback> vertical) {
  return {.header = {.kind = ElementKind::Slider,
                     .bitmap_id = bitmap_id,
                     .position = position,
                     .gauge = &gauge_header},
          .horizontal = {.var = {.token = horizontal.token}, .scale = horizontal.scale},
          .vertical = {.var = {.token = vertical.token}, .scale = vertical.scale},
          .horizontal_callback = horizontal.callback,
          .vertical_callback = vertical.callback};
}

// One of `pictures` bitmaps (bitmap_id, bitmap_id + 1, ...) at `position`: the picture the
// callback's result numbers.
template <typename Callback>
constexpr Icon icon(uint32_t bitmap_id, Point position, uint32_t token, uint32_t pictures,
                    Callback callback) {
  return {.header = {.kind = ElementKind::Icon,
                     .bitmap_id = bitmap_id,
                     .position = position,
                     .gauge = &gauge_header},
          .var = {.token = token},
          .picture_count = pictures,
          .callback = stdcall_callback<IconCallback>(callback)};
}

// A bitmap whose centre is drawn at `centre` on the gauge, shifted by two axes and turned about
// that centre by the third, seen through its mask (the next bitmap id) placed at `position`.
constexpr Sprite sprite(uint32_t bitmap_id, Point position, Point centre,
                        AxisBinding<SpriteCallback> horizontal,
                        AxisBinding<SpriteCallback> vertical,
                        AxisBinding<SpriteCallback> rotation) {
  return {.header = {.kind = ElementKind::Sprite,
                     .bitmap_id = bitmap_id,
                     .position = position,
                     .offset = centre,
                     .gauge = &gauge_header},
          .horizontal = {.var = {.token = horizontal.token}, .scale = horizontal.scale},
          .vertical = {.var = {.token = vertical.token}, .scale = vertical.scale},
          .rotation = {.var = {.token = rotation.token}, .scale = rotation.scale},
          .horizontal_callback = horizontal.callback,
          .vertical_callback = vertical.callback,
          .rotation_callback = rotation.callback};
}

// ---- The element chain ----------------------------------------------------------------------
//
// A gauge's elements are drawn in a chain: the background first, each element over the ones
// before it. In the records each element's children list holds the next element, and each has
// a failure list of its own (an empty one: no element of this system reacts to a failure). A
// gauge declares its elements as rows in drawing order, one element to a row or one row over a
// geometry table (`each`), and the chain fills in the children and the failure lists:
//
//   constinit Chain chain{background(kHousingId), each(kLevers, lever)};
//   constinit ElementHeader* root[] = {chain.first()};

namespace chain_detail {

// The failure lists of a chain of N elements, zeros that the host may write: one set for the
// module's one chain, packed 4-aligned among the module's zeroed records (internal linkage
// keeps it out of a shared section).
template <std::size_t N>
struct FailureLists {
  FailureList lists[N];
};
template <std::size_t N>
alignas(4) static constinit FailureLists<N> failure_lists{};

using rows_detail::At;

// The elements from the K-th on, each on a 32-byte boundary (where the compiler puts a record
// that stands alone), each but the last followed by its children list. An element's failure
// list is the one as far from the start of the lists as the element is from the chain's end.
template <typename... Elements>
struct Links;

template <typename Element>
struct Links<Element> {
  alignas(32) Element element;

  template <std::size_t K, typename Tuple, std::size_t N>
  constexpr Links(At<K>, const Tuple& rows, FailureLists<N>& failures)
      : element(std::get<K>(rows)) {
    element.header.failures = failures.lists[0];
  }
};

template <typename Element, typename Next, typename... Rest>
struct Links<Element, Next, Rest...> {
  alignas(32) Element element;
  ElementHeader* children[2];
  Links<Next, Rest...> rest;

  template <std::size_t K, typename Tuple, std::size_t N>
  constexpr Links(At<K>, const Tuple& rows, FailureLists<N>& failures)
      : element(std::get<K>(rows)),
        children{&rest.element.header, nullptr},
        rest(At<K + 1>{}, rows, failures) {
    element.header.children = children;
    element.header.failures = failures.lists[1 + sizeof...(Rest)];
  }
};

}  // namespace chain_detail

template <typename Flat>
struct Chain;

template <typename... Elements>
struct Chain<std::tuple<Elements...>> {
  chain_detail::Links<Elements...> links;

  template <typename... Rows>
  constexpr Chain(const Rows&... rows)
      : links(rows_detail::At<0>{}, rows_detail::flat(rows...),
              chain_detail::failure_lists<sizeof...(Elements)>) {}

  // The first element, the one the gauge header's root names.
  constexpr ElementHeader* first() { return &links.element.header; }
};

template <typename... Rows>
Chain(const Rows&...) -> Chain<rows_detail::Flat<Rows...>>;

// The gauge header: everything but the name, the root, the mouse areas and the service callback
// is the same in every gauge.
template <typename Callback>
constexpr GaugeHeader header(const char* name, ElementHeader** root, MouseArea* mouse_areas,
                             Callback service_callback) {
  return {.name = name,
          .root = root,
          .mouse_areas = mouse_areas,
          .service = stdcall_callback<GaugeServiceCallback>(service_callback)};
}
template <std::size_t Areas>
constexpr GaugeHeader header(const char* name, ElementHeader** root,
                             std::array<MouseArea, Areas>& mouse_areas,
                             GaugeServiceCallback service_callback) {
  return header(name, root, mouse_areas.data(), service_callback);
}

}  // namespace gauge
