// The gauge definition records: the byte format that a module shares with the host.
//
// Little-endian, 32-bit fields and pointers, packed on 4-byte boundaries (an f64 may start at
// any multiple of 4). Every byte a gauge does not fill is zero and belongs to the host. Modules
// declare these records as constant-initialised statics; the workbench reads them through the
// same types, so the static_asserts below are the contract between the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/format.h"

#if !defined(_WIN32) || !defined(__i386__)
#error "the gauge records describe the 32-bit Windows layout"
#endif

#define GAUGE_CALL __stdcall

namespace gauge {

struct GaugeHeader;
struct ElementHeader;
struct Needle;
struct Slider;
struct Icon;
struct Sprite;

#pragma pack(push, 4)

struct MousePoint {
  int32_t x, y;
};

using GaugeServiceCallback = void(GAUGE_CALL*)(GaugeHeader* gauge, int32_t service_id,
                                               uint32_t extra);
using NeedleCallback = double(GAUGE_CALL*)(Needle* element);
using SliderCallback = double(GAUGE_CALL*)(Slider* element);
using IconCallback = double(GAUGE_CALL*)(Icon* element);
using SpriteCallback = double(GAUGE_CALL*)(Sprite* element);
using MouseCallback = uint32_t(GAUGE_CALL*)(const MousePoint* position, uint32_t mouse_flags);

// A binding of one host variable. Only the token is set at load; the rest is the host's.
struct ModuleVar {
  uint32_t token = 0;
  void* variable = nullptr;
  uint32_t type = 0;
  double value = 0;
  double previous = 0;
};
static_assert(sizeof(ModuleVar) == 28);
static_assert(offsetof(ModuleVar, token) == 0);
static_assert(offsetof(ModuleVar, variable) == 4);
static_assert(offsetof(ModuleVar, type) == 8);
static_assert(offsetof(ModuleVar, value) == 12);
static_assert(offsetof(ModuleVar, previous) == 20);

// One failure record; a record with key 0 ends a list. No element of the system reacts to a
// failure, so every list is just its end record.
struct FailureRecord {
  uint32_t key = 0;
  uint32_t reserved[2]{};
};
static_assert(sizeof(FailureRecord) == 12);
using FailureList = FailureRecord[1];

struct ElementHeader {
  ElementKind kind = ElementKind::StaticImage;
  uint32_t bitmap_id = 0;
  Point position{};
  Point previous_position{};  // host working state
  Point offset{};             // needle: pivot inside its bitmap; sprite: centre on the gauge
  GaugeHeader* gauge = nullptr;
  ElementHeader* previous = nullptr;   // host working state
  ElementHeader** children = nullptr;  // null-terminated, or null without children
  FailureRecord* failures = nullptr;
  uint32_t image_flags = image_flags::kAtLoad;
  uint32_t reserved[2]{};
};
static_assert(sizeof(ElementHeader) == 60);
static_assert(offsetof(ElementHeader, kind) == 0);
static_assert(offsetof(ElementHeader, bitmap_id) == 4);
static_assert(offsetof(ElementHeader, position) == 8);
static_assert(offsetof(ElementHeader, previous_position) == 16);
static_assert(offsetof(ElementHeader, offset) == 24);
static_assert(offsetof(ElementHeader, gauge) == 32);
static_assert(offsetof(ElementHeader, previous) == 36);
static_assert(offsetof(ElementHeader, children) == 40);
static_assert(offsetof(ElementHeader, failures) == 44);
static_assert(offsetof(ElementHeader, image_flags) == 48);
static_assert(offsetof(ElementHeader, reserved) == 52);

struct StaticImage {
  ElementHeader header;
  uint8_t reserved[36]{};
};
static_assert(sizeof(StaticImage) == 96);

// One row of a needle's calibration table: the needle points at (x, y) for `value`.
struct NonlinearityPoint {
  int32_t x = 0, y = 0;
  double value = 0;
  double reserved = 0;  // host working state
};
static_assert(sizeof(NonlinearityPoint) == 24);
static_assert(offsetof(NonlinearityPoint, x) == 0);
static_assert(offsetof(NonlinearityPoint, y) == 4);
static_assert(offsetof(NonlinearityPoint, value) == 8);
static_assert(offsetof(NonlinearityPoint, reserved) == 16);

struct Needle {
  ElementHeader header;
  ModuleVar var;
  uint8_t reserved1[24]{};
  NonlinearityPoint* table = nullptr;
  uint32_t rows = 0;
  uint8_t reserved2[104]{};
  NeedleCallback callback = nullptr;
  uint8_t reserved3[8]{};
};
static_assert(sizeof(Needle) == 236);
static_assert(offsetof(Needle, var) == 60);
static_assert(offsetof(Needle, table) == 112);
static_assert(offsetof(Needle, rows) == 116);
static_assert(offsetof(Needle, callback) == 224);

// One axis of a slider: the binding and the pixels the bitmap moves per unit of the result.
struct SliderAxis {
  ModuleVar var;
  uint32_t reserved1 = 0;
  double scale = 0;
  uint32_t reserved2 = 0;
};
static_assert(sizeof(SliderAxis) == 44);
static_assert(offsetof(SliderAxis, scale) == 32);

struct Slider {
  ElementHeader header;
  SliderAxis horizontal;
  SliderAxis vertical;
  uint8_t reserved1[20]{};
  SliderCallback horizontal_callback = nullptr;
  SliderCallback vertical_callback = nullptr;
  uint8_t reserved2[16]{};
};
static_assert(sizeof(Slider) == 192);
static_assert(offsetof(Slider, horizontal) == 60);
static_assert(offsetof(Slider, vertical) == 104);
static_assert(offsetof(Slider, horizontal_callback) == 168);
static_assert(offsetof(Slider, vertical_callback) == 172);

inline constexpr uint32_t kSwitchModePictureNumber = 3;

struct Icon {
  ElementHeader header;
  ModuleVar var;
  uint32_t reserved1 = 0;
  uint32_t switch_mode = kSwitchModePictureNumber;
  uint8_t reserved2[16]{};
  uint32_t picture_count = 0;
  uint8_t reserved3[16]{};
  IconCallback callback = nullptr;
  uint32_t reserved4 = 0;
};
static_assert(sizeof(Icon) == 140);
static_assert(offsetof(Icon, var) == 60);
static_assert(offsetof(Icon, switch_mode) == 92);
static_assert(offsetof(Icon, picture_count) == 112);
static_assert(offsetof(Icon, callback) == 132);

// A sprite binding; unlike a slider axis it has no trailing reserved word.
struct SpriteBinding {
  ModuleVar var;
  uint32_t reserved = 0;
  double scale = 0;
};
static_assert(sizeof(SpriteBinding) == 40);
static_assert(offsetof(SpriteBinding, scale) == 32);

struct Sprite {
  ElementHeader header;
  SpriteBinding horizontal;
  SpriteBinding vertical;
  SpriteBinding rotation;
  float texture_scale_x = 1.0f;
  float texture_scale_y = 1.0f;
  uint8_t reserved1[128]{};
  SpriteCallback horizontal_callback = nullptr;
  SpriteCallback vertical_callback = nullptr;
  SpriteCallback rotation_callback = nullptr;
  uint8_t reserved2[24]{};
};
static_assert(sizeof(Sprite) == 352);
static_assert(offsetof(Sprite, horizontal) == 60);
static_assert(offsetof(Sprite, vertical) == 100);
static_assert(offsetof(Sprite, rotation) == 140);
static_assert(offsetof(Sprite, texture_scale_x) == 180);
static_assert(offsetof(Sprite, texture_scale_y) == 184);
static_assert(offsetof(Sprite, horizontal_callback) == 316);
static_assert(offsetof(Sprite, vertical_callback) == 320);
static_assert(offsetof(Sprite, rotation_callback) == 324);

// A tooltip's argument list: 32-bit words up to a terminating 0. Tooltips here have none.
using TooltipArgs = uint32_t[1];

struct MouseArea {
  MouseAreaKind kind = MouseAreaKind::EndOfList;
  Box box{};
  int32_t cursor = cursor::kNone;
  uint32_t help_id = 0;
  uint32_t flags = 0;
  uint32_t event_id = 0;
  union Target {
    MouseCallback callback;  // a Child's callback
    const char* text;        // a Tooltip's text
  } target{.callback = nullptr};
  const uint32_t* argument = nullptr;  // a Tooltip's argument list; null otherwise
};
static_assert(sizeof(MouseArea) == 44);
static_assert(offsetof(MouseArea, kind) == 0);
static_assert(offsetof(MouseArea, box) == 4);
static_assert(offsetof(MouseArea, cursor) == 20);
static_assert(offsetof(MouseArea, help_id) == 24);
static_assert(offsetof(MouseArea, flags) == 28);
static_assert(offsetof(MouseArea, event_id) == 32);
static_assert(offsetof(MouseArea, target) == 36);
static_assert(offsetof(MouseArea, argument) == 40);

inline constexpr uint32_t kHeaderVersion = 800;

struct GaugeHeader {
  uint32_t version = kHeaderVersion;
  const char* name = nullptr;
  ElementHeader** root = nullptr;  // exactly one element pointer, no terminator
  void* phase_routines[7]{};
  uint32_t reserved1 = 0;
  uint32_t width_mm = 100;
  uint32_t height_mm = 0;
  uint8_t reserved2[28]{};
  MouseArea* mouse_areas = nullptr;
  GaugeServiceCallback service = nullptr;
  uint8_t reserved3[108]{};
};
static_assert(sizeof(GaugeHeader) == 196);
static_assert(offsetof(GaugeHeader, version) == 0);
static_assert(offsetof(GaugeHeader, name) == 4);
static_assert(offsetof(GaugeHeader, root) == 8);
static_assert(offsetof(GaugeHeader, phase_routines) == 12);
static_assert(offsetof(GaugeHeader, reserved1) == 40);
static_assert(offsetof(GaugeHeader, width_mm) == 44);
static_assert(offsetof(GaugeHeader, height_mm) == 48);
static_assert(offsetof(GaugeHeader, mouse_areas) == 80);
static_assert(offsetof(GaugeHeader, service) == 84);

inline constexpr uint32_t kModuleId = 0x13;
inline constexpr uint32_t kModuleVersion = 0x800;

using ModuleRoutine = void(GAUGE_CALL*)();

struct ModuleLinkage {
  uint32_t module_id = kModuleId;
  ModuleRoutine init = nullptr;
  ModuleRoutine deinit = nullptr;
  uint32_t reserved[2]{};
  uint32_t version = kModuleVersion;
  GaugeHeader* gauges[2]{};  // the module's one gauge, then null
};
static_assert(sizeof(ModuleLinkage) == 32);
static_assert(offsetof(ModuleLinkage, init) == 4);
static_assert(offsetof(ModuleLinkage, deinit) == 8);
static_assert(offsetof(ModuleLinkage, version) == 20);
static_assert(offsetof(ModuleLinkage, gauges) == 24);

// The host's panel services: 64 four-byte entry points, of which the gauges call four.
using TriggerKeyEvent = uint32_t(GAUGE_CALL*)(uint32_t event_id, uint32_t value);
using RegisterVarByName = uint32_t(GAUGE_CALL*)(void* cell, uint32_t type, const char* name);
using LookupVar = void(GAUGE_CALL*)(ModuleVar* var);
using UnregisterVarByName = uint32_t(GAUGE_CALL*)(const char* name);

inline constexpr uint32_t kNamedVarFloat64 = 0x13;  // type code of a 64-bit float cell

struct PanelServices {
  void* reserved1[36];
  TriggerKeyEvent trigger_key_event;
  RegisterVarByName register_var_by_name;
  void* reserved2[2];
  LookupVar lookup_var;
  UnregisterVarByName unregister_var_by_name;
  void* reserved3[22];
};
static_assert(sizeof(PanelServices) == 256);
static_assert(offsetof(PanelServices, trigger_key_event) == 0x90);
static_assert(offsetof(PanelServices, register_var_by_name) == 0x94);
static_assert(offsetof(PanelServices, lookup_var) == 0xa0);
static_assert(offsetof(PanelServices, unregister_var_by_name) == 0xa4);

inline constexpr uint32_t kImportPanelServices = 0x0F;

struct ImportEntry {
  uint32_t id = 0;
  PanelServices* services = nullptr;
};

struct ModuleImports {
  ImportEntry panel{kImportPanelServices, nullptr};  // the host writes its table here
  ImportEntry end{};
};
static_assert(sizeof(ModuleImports) == 16);

#pragma pack(pop)

}  // namespace gauge
