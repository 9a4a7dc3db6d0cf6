// The element kinds as the 32-bit records lay them out: for each kind of the format its record
// size and, for each binding slot, where its ModuleVar, its callback and its scale lie in the
// record, with the few fields of a kind beside its bindings. Binding, calling, validating and
// describing an element go through this table; drawing goes through the format's descriptor
// that each layout points at (its `draw` rule), which the renderer, the check's pictures group
// and the calibration overlay follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "framework/records.h"

namespace host {

inline constexpr size_t kNoField = 0;  // no record field lies at offset 0 past the header

struct SlotLayout {
  size_t var = kNoField;       // offset of the ModuleVar
  size_t callback = kNoField;  // offset of the callback pointer
  size_t scale = kNoField;     // offset of the f64 scale, or kNoField
  gauge::SlotInfo info{};      // the slot, its callback's name and what its result means
};

struct KindLayout {
  const gauge::KindInfo* info;
  size_t size;             // of the record; 0 for a kind this system does not run
  uint8_t slot_count = 0;  // as the format's descriptor says
  SlotLayout slots[3]{};
  // The pictures: the element's bitmap and the ids after it, as many as its drawing rule draws
  // from, or as the u32 at `picture_count` says.
  uint32_t pictures = 1;
  size_t picture_count = kNoField;
  size_t switch_mode = kNoField;             // u32
  size_t table = kNoField, rows = kNoField;  // calibration: NonlinearityPoint*, u32
  size_t texture_scale = kNoField;           // two f32, x then y
};

namespace kinds_detail {

using namespace gauge;

// A binding alone, or one with its scale (a slider axis, a sprite binding: the same layout).
constexpr SlotLayout bare(size_t var, size_t callback) { return {var, callback, kNoField}; }
constexpr SlotLayout scaled(size_t binding, size_t callback) {
  return {binding + offsetof(SliderAxis, var), callback, binding + offsetof(SliderAxis, scale)};
}
static_assert(offsetof(SpriteBinding, var) == offsetof(SliderAxis, var));
static_assert(offsetof(SpriteBinding, scale) == offsetof(SliderAxis, scale));

// The layout with each slot's descriptor and its pictures from the format's list of kinds.
constexpr KindLayout described(KindLayout l) {
  l.slot_count = l.info->slot_count;
  l.pictures = pictures_of(l.info->draw);
  for (uint8_t s = 0; s < l.slot_count; ++s) l.slots[s].info = l.info->slots[s];
  return l;
}

// clang-format off
inline constexpr KindLayout kLayouts[] = {
    described({.info = kind_info(ElementKind::StaticImage), .size = sizeof(StaticImage),
               .slots = {}}),
    described({.info = kind_info(ElementKind::Needle), .size = sizeof(Needle),
               .slots = {bare(offsetof(Needle, var), offsetof(Needle, callback))},
               .table = offsetof(Needle, table), .rows = offsetof(Needle, rows)}),
    described({.info = kind_info(ElementKind::String), .size = 0, .slots = {}}),
    described({.info = kind_info(ElementKind::Slider), .size = sizeof(Slider),
               .slots = {
                   scaled(offsetof(Slider, horizontal), offsetof(Slider, horizontal_callback)),
                   scaled(offsetof(Slider, vertical), offsetof(Slider, vertical_callback))}}),
    described({.info = kind_info(ElementKind::Icon), .size = sizeof(Icon),
               .slots = {bare(offsetof(Icon, var), offsetof(Icon, callback))},
               .picture_count = offsetof(Icon, picture_count),
               .switch_mode = offsetof(Icon, switch_mode)}),
    described({.info = kind_info(ElementKind::MovingImage), .size = 0, .slots = {}}),
    described({.info = kind_info(ElementKind::Sprite), .size = sizeof(Sprite),
               .slots = {
                   scaled(offsetof(Sprite, horizontal), offsetof(Sprite, horizontal_callback)),
                   scaled(offsetof(Sprite, vertical), offsetof(Sprite, vertical_callback)),
                   scaled(offsetof(Sprite, rotation), offsetof(Sprite, rotation_callback))},
               .texture_scale = offsetof(Sprite, texture_scale_x)}),
};
// clang-format on
static_assert(offsetof(Sprite, texture_scale_y) == offsetof(Sprite, texture_scale_x) + 4);

// The table follows the format's list of kinds: a layout for each slot the kind binds.
constexpr bool follows_format() {
  if (std::size(kLayouts) != std::size(kKinds)) return false;
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    const KindLayout& l = kLayouts[k];
    if (l.info != &kKinds[k] || uint32_t(l.info->kind) != k) return false;
    if ((l.size != 0) != (l.info->draw != Draw::None)) return false;
    for (size_t s = 0; s < std::size(l.slots); ++s)
      if ((s < l.slot_count) != (l.slots[s].var != kNoField && l.slots[s].callback != kNoField))
        return false;
  }
  return true;
}
static_assert(follows_format());

}  // namespace kinds_detail

// The layout of a kind, or null for a code outside the format.
constexpr const KindLayout* kind_layout(gauge::ElementKind kind) {
  auto k = static_cast<uint32_t>(kind);
  return k < std::size(kinds_detail::kLayouts) ? &kinds_detail::kLayouts[k] : nullptr;
}

// The kind's name as reports give it; "element" for a code outside the format.
constexpr const char* kind_name(gauge::ElementKind kind) {
  const KindLayout* l = kind_layout(kind);
  return l ? l->info->name : "element";
}

// A field of a record at an offset the table gives. The records are packed, so a field is read
// and written by copy.
template <typename T>
T field(const gauge::ElementHeader* e, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const char*>(e) + offset, sizeof value);
  return value;
}

// A slot's binding, inside the record (a ModuleVar is 4-aligned like the records).
inline gauge::ModuleVar& slot_var(gauge::ElementHeader* e, const SlotLayout& s) {
  return *reinterpret_cast<gauge::ModuleVar*>(reinterpret_cast<char*>(e) + s.var);
}
inline const gauge::ModuleVar& slot_var(const gauge::ElementHeader* e, const SlotLayout& s) {
  return *reinterpret_cast<const gauge::ModuleVar*>(reinterpret_cast<const char*>(e) + s.var);
}
inline const void* slot_callback(const gauge::ElementHeader* e, const SlotLayout& s) {
  return field<const void*>(e, s.callback);
}
inline double slot_scale(const gauge::ElementHeader* e, const SlotLayout& s) {
  return s.scale == kNoField ? 0 : field<double>(e, s.scale);
}

// The slots of an element's kind; none for a kind outside the format.
inline std::span<const SlotLayout> slots_of(const gauge::ElementHeader* e) {
  const KindLayout* l = kind_layout(e->kind);
  return l ? std::span(l->slots, l->slot_count) : std::span<const SlotLayout>();
}

// How many pictures the element draws from: its bitmap and the ids that follow it.
inline uint32_t picture_count(const gauge::ElementHeader* e) {
  const KindLayout* l = kind_layout(e->kind);
  if (!l) return 1;
  return l->picture_count != kNoField ? field<uint32_t>(e, l->picture_count) : l->pictures;
}

// A needle's calibration table as marks, in stored order; empty for other kinds.
inline std::vector<gauge::Mark> calibration_marks(const gauge::ElementHeader* e) {
  const KindLayout* l = kind_layout(e->kind);
  std::vector<gauge::Mark> rows;
  if (!l || l->table == kNoField) return rows;
  auto* table = field<const gauge::NonlinearityPoint*>(e, l->table);
  for (uint32_t r = 0, n = field<uint32_t>(e, l->rows); r < n; ++r)
    rows.push_back({table[r].x, table[r].y, table[r].value});
  return rows;
}

// How `gaugebench info` names a slot's binding: "binding" for the one value of a kind, else
// its callback's name without " callback" ("horizontal shift").
inline std::string slot_label(const SlotLayout& s) {
  if (s.info.slot == gauge::Slot::Value) return "binding";
  std::string name = s.info.callback;
  return name.substr(0, name.rfind(" callback"));
}

// Every token the element's bindings read, 0 for a binding without one.
inline std::vector<uint32_t> tokens_of(const gauge::ElementHeader* e) {
  std::vector<uint32_t> tokens;
  for (const SlotLayout& s : slots_of(e)) tokens.push_back(slot_var(e, s).token);
  return tokens;
}

}  // namespace host
