// What the gauge record format says, independent of the machine that reads it.
//
// The codes, flags, points, boxes and calibration marks of the records, the rule by which a
// needle's calibration table turns it, and what each element kind binds. The 32-bit Windows
// layouts of the records (records.h) are built from these; the workbench, the artwork and every
// gauge's geometry header include this file instead of saying any of it again.
//
// Points: an integer point (x, y), on the gauge or inside a bitmap, means the centre of pixel
// (x, y). Angles are screen directions: 0 points along +x and grows clockwise (y points down),
// as atan2(dy, dx) gives it.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

namespace gauge {

enum class ElementKind : uint32_t {
  StaticImage = 0,
  Needle = 1,
  String = 2,
  Slider = 3,
  Icon = 4,
  MovingImage = 5,
  Sprite = 6,
};

namespace image_flags {
inline constexpr uint32_t kTransparent = 0x01;  // pure black pixels are not drawn
inline constexpr uint32_t kErase = 0x02;        // no visible effect in this system
inline constexpr uint32_t kBright = 0x04;       // drawn lit at night
inline constexpr uint32_t kBit80 = 0x80;
inline constexpr uint32_t kAtLoad = kTransparent | kErase | kBit80;  // 0x83, every element
}  // namespace image_flags

enum class ServiceId : int32_t {
  PreInstall = 2,
  PreInitialize = 4,
  PreUpdate = 6,
  PreDraw = 10,
  PreKill = 12,
};

enum class MouseAreaKind : uint32_t {
  EndOfList = 0,
  Parent = 1,
  Child = 2,
  EndParent = 3,
  Tooltip = 4,
};

namespace cursor {
inline constexpr int32_t kNone = -1;
inline constexpr int32_t kUpArrow = 1;
inline constexpr int32_t kDownArrow = 2;
inline constexpr int32_t kHand = 5;
}  // namespace cursor

namespace mouse_flags {
inline constexpr uint32_t kLeftClick = 0x20000000;
inline constexpr uint32_t kLeftDrag = 0x00800000;
inline constexpr uint32_t kRepeat = 0x00200000;
}  // namespace mouse_flags

// The panel's full travel of a lever or a setting, written as 16384 in the simulator's units.
inline constexpr int32_t kFullTravel = 16384;

struct Point {
  int32_t x = 0, y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

struct Box {
  int32_t x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(Box, Box) = default;
};

// One row of a needle's calibration table: the needle points at (x, y) for `value`.
struct Mark {
  int32_t x = 0, y = 0;
  double value = 0;
};

// The screen direction (radians) in which a needle pivoted at `pivot` points for `value`: the
// rows taken in order of value, clamped to the lowest and the highest row, linear in value
// between neighbouring rows along the shorter arc; a table of only two rows turns clockwise from
// the lower to the higher row, however far that is. Rows with a NaN value are skipped. NaN for a
// NaN value or a table without rows. The result lies in (-pi, pi].
inline double needle_angle(std::span<const Mark> rows, Point pivot, double value) {
  if (std::isnan(value)) return NAN;
  // The neighbours of the value without sorting: the highest row at or below it and the lowest
  // row above it (the first stored row among equal values).
  const Mark *lowest = nullptr, *highest = nullptr, *below = nullptr, *above = nullptr;
  int valued = 0;
  for (const auto& r : rows) {
    if (std::isnan(r.value)) continue;
    ++valued;
    if (!lowest || r.value < lowest->value) lowest = &r;
    if (!highest || r.value > highest->value) highest = &r;
    if (r.value <= value && (!below || r.value > below->value)) below = &r;
    if (r.value > value && (!above || r.value < above->value)) above = &r;
  }
  auto angle = [&](const Mark* r) {
    return std::atan2(double(r->y) - pivot.y, double(r->x) - pivot.x);
  };
  if (!lowest) return NAN;
  if (!below) return angle(lowest);
  if (!above) return angle(highest);
  const double a0 = angle(below), a1 = angle(above);
  if (below->value == value) return a0;
  double turn = a1 - a0;
  if (valued == 2) {
    // Two rows alone say nothing of the way between them: such a dial turns clockwise as the
    // value rises, however far, as a fuel dial does from its lower left over the top.
    if (turn < 0) turn += 2 * std::numbers::pi;
  } else {
    // Between neighbouring rows of a longer table, the shorter way round, in (-pi, pi].
    if (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
    if (turn <= -std::numbers::pi) turn += 2 * std::numbers::pi;
  }
  const double a = a0 + turn * (value - below->value) / (above->value - below->value);
  return a > std::numbers::pi     ? a - 2 * std::numbers::pi
         : a <= -std::numbers::pi ? a + 2 * std::numbers::pi
                                  : a;
}

// The same direction in degrees, for drawing marks where the needle will point.
inline double needle_degrees(std::span<const Mark> rows, Point pivot, double value) {
  return needle_angle(rows, pivot, value) * 180 / std::numbers::pi;
}

// ---- What each element kind binds --------------------------------------------------------

// A binding slot of an element: a variable, the callback that turns it into a result, and what
// the result does to the picture.
enum class Slot : uint8_t { Value, Horizontal, Vertical, Rotation };

struct SlotInfo {
  Slot slot;
  const char* callback;  // the callback's name in reports, e.g. "rotation callback"
  const char* result;    // what the result means, e.g. "degrees x scale, anticlockwise"
};

// How an element of a kind is drawn over the ones before it.
enum class Draw : uint8_t {
  None,     // not drawn by this system (nor driven)
  Placed,   // its picture with its top-left corner at its position
  Shifted,  // placed, then moved right and down by its horizontal and vertical results
  Chosen,   // placed: the picture its value numbers, none outside its pictures
  Turned,   // its pivot (the offset, in its bitmap) on its position, pointing as its value says
  Masked,   // its centre on the offset point, shifted and turned by its results, seen through
            // its mask (the next bitmap) placed at its position
};

struct KindInfo {
  ElementKind kind;
  const char* name;  // as in reports, e.g. "Sprite"
  Draw draw;         // None: a kind this system neither draws nor drives
  uint8_t slot_count;
  SlotInfo slots[3];
};

// clang-format off
inline constexpr KindInfo kKinds[] = {
    {ElementKind::StaticImage, "StaticImage", Draw::Placed, 0, {}},
    {ElementKind::Needle, "Needle", Draw::Turned, 1,
     {{Slot::Value, "value callback", "the value looked up in the calibration table"}}},
    {ElementKind::String, "String", Draw::None, 0, {}},
    {ElementKind::Slider, "Slider", Draw::Shifted, 2,
     {{Slot::Horizontal, "horizontal callback", "pixels right = result x scale"},
      {Slot::Vertical, "vertical callback", "pixels down = result x scale"}}},
    {ElementKind::Icon, "Icon", Draw::Chosen, 1,
     {{Slot::Value, "value callback", "the picture shown, rounded to the nearest; none outside the pictures"}}},
    {ElementKind::MovingImage, "MovingImage", Draw::None, 0, {}},
    {ElementKind::Sprite, "Sprite", Draw::Masked, 3,
     {{Slot::Horizontal, "horizontal shift callback", "pixels right = result x scale"},
      {Slot::Vertical, "vertical shift callback", "pixels down = result x scale"},
      {Slot::Rotation, "rotation callback", "degrees anticlockwise = result x scale"}}},
};
// clang-format on

// The pictures an element drawn by the rule draws from: its bitmap, and a masked one's mask,
// the id after it.
constexpr uint32_t pictures_of(Draw d) { return d == Draw::Masked ? 2 : 1; }

// The descriptor of a kind, or null for a code outside the format.
constexpr const KindInfo* kind_info(ElementKind kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// How a kind is drawn; not at all for a code outside the format.
constexpr Draw draw_of(ElementKind kind) {
  const KindInfo* k = kind_info(kind);
  return k ? k->draw : Draw::None;
}

// ---- The names of the other codes, as reports give them ----------------------------------

struct ServiceInfo {
  ServiceId id;
  const char* name;
};
inline constexpr ServiceInfo kServices[] = {
    {ServiceId::PreInstall, "PreInstall"}, {ServiceId::PreInitialize, "PreInitialize"},
    {ServiceId::PreUpdate, "PreUpdate"},   {ServiceId::PreDraw, "PreDraw"},
    {ServiceId::PreKill, "PreKill"},
};

struct AreaKindInfo {
  MouseAreaKind kind;
  const char* name;
};
inline constexpr AreaKindInfo kAreaKinds[] = {
    {MouseAreaKind::EndOfList, "EndOfList"}, {MouseAreaKind::Parent, "Parent"},
    {MouseAreaKind::Child, "Child"},         {MouseAreaKind::EndParent, "EndParent"},
    {MouseAreaKind::Tooltip, "Tooltip"},
};

// A mouse action an area's flags declare: its short name ("click", as areas are listed), the
// call it makes, as reports name it ("left-button click"), when the simulator makes it, and the
// colour (0xRRGGBB) that the workbench's area overlay outlines its areas in. An area declaring
// several is called for each, in the order of the rows, and outlined in the colour of the
// highest `rank` (a drag over a repeat over a click); one declaring none in the first row's.
struct MouseActionInfo {
  uint32_t flag;
  const char* name;
  const char* call;
  bool on_press;  // called as the button goes down in the area
  bool on_move;   // called at each move of the pointer while the button is held
  bool repeats;   // called again and again while the button is held
  uint32_t colour;
  int rank;
};
// clang-format off
inline constexpr MouseActionInfo kMouseActions[] = {
    {mouse_flags::kLeftClick, "click", "left-button click", true, false, false, 0x3ce65a, 0},
    {mouse_flags::kLeftDrag, "drag", "left-button drag", true, true, false, 0xff961e, 2},
    {mouse_flags::kRepeat, "repeat", "repeat while held", false, false, true, 0x46aaff, 1},
};
// clang-format on

// The name of a code, or `otherwise` for one outside the format.
constexpr const char* service_name(int32_t id, const char* otherwise) {
  for (const auto& s : kServices)
    if (int32_t(s.id) == id) return s.name;
  return otherwise;
}
constexpr const char* area_kind_name(MouseAreaKind kind, const char* otherwise) {
  for (const auto& k : kAreaKinds)
    if (k.kind == kind) return k.name;
  return otherwise;
}
// A mouse area's cursor as reports name it ("hand").
struct CursorInfo {
  int32_t code;
  const char* name;
};
inline constexpr CursorInfo kCursors[] = {
    {cursor::kNone, "arrow"},
    {cursor::kUpArrow, "up arrow"},
    {cursor::kDownArrow, "down arrow"},
    {cursor::kHand, "hand"},
};
constexpr const char* cursor_name(int32_t code, const char* otherwise) {
  for (const auto& c : kCursors)
    if (c.code == code) return c.name;
  return otherwise;
}
constexpr const MouseActionInfo* mouse_action(uint32_t flag) {
  for (const auto& a : kMouseActions)
    if (a.flag == flag) return &a;
  return nullptr;
}
// Whether an area of these flags is called again and again while the button is held.
constexpr bool repeats_while_held(uint32_t flags) {
  for (const auto& a : kMouseActions)
    if (a.repeats && (flags & a.flag)) return true;
  return false;
}

}  // namespace gauge
