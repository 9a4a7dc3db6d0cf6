// The element kinds as the 32-bit records lay them out: for each kind of the format its record
// size and, for each binding slot, where its ModuleVar, its callback and its scale lie in the
// record, with the few fields of a kind beside its bindings. Binding, calling, drawing,
// validating and describing an element all go through this one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "framework/records.h"

namespace host {

inline constexpr size_t kNoField = 0;  // no record field lies at offset 0 past the header

struct SlotLayout {
  gauge::SlotInfo info;  // the slot, its callback's name and what its result means
  const char* label;     // how `gaugebench info` names the binding
  size_t var;            // offset of the ModuleVar
  size_t callback;       // offset of the callback pointer
  size_t scale;          // offset of the f64 scale, or kNoField
};

struct KindLayout {
  const gauge::KindInfo* info;
  size_t size;  // of the record; 0 for a kind this system does not run
  uint8_t slot_count;
  SlotLayout slots[3];
  // The pictures: the element's bitmap and the ids after it, `pictures` of them, or as many as
  // the u32 at `picture_count` says.
  uint32_t pictures = 1;
  size_t picture_count = kNoField;
  size_t switch_mode = kNoField;                 // u32
  size_t table = kNoField, rows = kNoField;      // calibration: NonlinearityPoint*, u32
  size_t texture_scale = kNoField;               // two f32, x then y
};

namespace kinds_detail {

using namespace gauge;

constexpr const SlotInfo& slot(ElementKind kind, size_t i) { return kind_info(kind)->slots[i]; }

inline constexpr KindLayout kLayouts[] = {
    {.info = kind_info(ElementKind::StaticImage), .size = sizeof(StaticImage), .slot_count = 0,
     .slots = {}},
    {.info = kind_info(ElementKind::Needle), .size = sizeof(Needle), .slot_count = 1,
     .slots = {{slot(ElementKind::Needle, 0), "binding", offsetof(Needle, var),
                offsetof(Needle, callback), kNoField}},
     .table = offsetof(Needle, table), .rows = offsetof(Needle, rows)},
    {.info = kind_info(ElementKind::String), .size = 0, .slot_count = 0, .slots = {}},
    {.info = kind_info(ElementKind::Slider), .size = sizeof(Slider), .slot_count = 2,
     .slots = {{slot(ElementKind::Slider, 0), "horizontal", offsetof(Slider, horizontal.var),
                offsetof(Slider, horizontal_callback), offsetof(Slider, horizontal.scale)},
               {slot(ElementKind::Slider, 1), "vertical", offsetof(Slider, vertical.var),
                offsetof(Slider, vertical_callback), offsetof(Slider, vertical.scale)}}},
    {.info = kind_info(ElementKind::Icon), .size = sizeof(Icon), .slot_count = 1,
     .slots = {{slot(ElementKind::Icon, 0), "binding", offsetof(Icon, var),
                offsetof(Icon, callback), kNoField}},
     .picture_count = offsetof(Icon, picture_count), .switch_mode = offsetof(Icon, switch_mode)},
    {.info = kind_info(ElementKind::MovingImage), .size = 0, .slot_count = 0, .slots = {}},
    {.info = kind_info(ElementKind::Sprite), .size = sizeof(Sprite), .slot_count = 3,
     .slots = {{slot(ElementKind::Sprite, 0), "horizontal shift", offsetof(Sprite, horizontal.var),
                offsetof(Sprite, horizontal_callback), offsetof(Sprite, horizontal.scale)},
               {slot(ElementKind::Sprite, 1), "vertical shift", offsetof(Sprite, vertical.var),
                offsetof(Sprite, vertical_callback), offsetof(Sprite, vertical.scale)},
               {slot(ElementKind::Sprite, 2), "rotation", offsetof(Sprite, rotation.var),
                offsetof(Sprite, rotation_callback), offsetof(Sprite, rotation.scale)}},
     .pictures = 2,  // the sprite and its mask
     .texture_scale = offsetof(Sprite, texture_scale_x)},
};
static_assert(offsetof(Sprite, texture_scale_y) == offsetof(Sprite, texture_scale_x) + 4);

// The table follows the format's list of kinds, slot for slot.
constexpr bool follows_format() {
  if (std::size(kLayouts) != std::size(kKinds)) return false;
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    const KindLayout& l = kLayouts[k];
    if (l.info != &kKinds[k] || uint32_t(l.info->kind) != k) return false;
    if ((l.size != 0) != l.info->supported || l.slot_count != l.info->slot_count) return false;
    for (size_t s = 0; s < l.slot_count; ++s)
      if (l.slots[s].info.slot != l.info->slots[s].slot) return false;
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
inline std::vector<gauge::Mark> calibration(const gauge::ElementHeader* e) {
  const KindLayout* l = kind_layout(e->kind);
  std::vector<gauge::Mark> rows;
  if (!l || l->table == kNoField) return rows;
  auto* table = field<const gauge::NonlinearityPoint*>(e, l->table);
  for (uint32_t r = 0, n = field<uint32_t>(e, l->rows); r < n; ++r)
    rows.push_back({table[r].x, table[r].y, table[r].value});
  return rows;
}

// Every token the element's bindings read, 0 for a binding without one.
inline std::vector<uint32_t> tokens_of(const gauge::ElementHeader* e) {
  std::vector<uint32_t> tokens;
  for (const SlotLayout& s : slots_of(e)) tokens.push_back(slot_var(e, s).token);
  return tokens;
}

}  // namespace host
