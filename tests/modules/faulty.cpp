// A gauge whose mouse callbacks misbehave, one way each, for the workbench's fault reports,
// and report what the host gives them.
#include "framework/gauge.h"

using namespace gauge;

static uint32_t GAUGE_CALL crash_cb(const MousePoint*, uint32_t) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

// Declared __stdcall but returns without removing its arguments, as a __cdecl function would.
asm(R"(
    .text
_returns_like_cdecl:
    xorl %eax, %eax
    ret
)");
extern "C" uint32_t GAUGE_CALL returns_like_cdecl(const MousePoint*,
                                                  uint32_t) asm("_returns_like_cdecl");

static uint32_t GAUGE_CALL unsupported_service_cb(const MousePoint*, uint32_t) {
  reinterpret_cast<void(GAUGE_CALL*)()>(services()->reserved1[0])();
  return 0;
}

static uint32_t GAUGE_CALL unknown_event_cb(const MousePoint*, uint32_t) {
  send_key_event(12345, 7);
  return 0;
}

// Panel services called with what does not lie in the module (the stack is not the module's),
// each followed by a key event that comes after the call has failed.
static uint32_t GAUGE_CALL name_outside_cb(const MousePoint*, uint32_t) {
  static double cell;
  char name[] = "on_the_stack";
  services()->register_var_by_name(&cell, kNamedVarFloat64, name);
  send_key_event(777, 1);
  return 0;
}

static uint32_t GAUGE_CALL cell_outside_cb(const MousePoint*, uint32_t) {
  double cell = 0;
  services()->register_var_by_name(&cell, kNamedVarFloat64, "stack_cell");
  send_key_event(777, 2);
  return 0;
}

static uint32_t GAUGE_CALL var_outside_cb(const MousePoint*, uint32_t) {
  ModuleVar var{.token = 78};
  services()->lookup_var(&var);
  send_key_event(777, 3);
  return 0;
}

// Publishes a 32-bit integer cell under a name, a type of its own: whoever writes it must not
// write a double there.
static uint32_t GAUGE_CALL integer_cell_cb(const MousePoint*, uint32_t) {
  static volatile int32_t cell[2] = {7, 7};
  services()->register_var_by_name(const_cast<int32_t*>(cell), 1, "integer_cell");
  send_key_event(777, 4);
  return 0;
}

// Reports the x87 control word the host runs it with.
static uint32_t GAUGE_CALL fpu_control_cb(const MousePoint*, uint32_t) {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  send_key_event(54321, cw);
  return 0;
}

constinit FailureList f1{};
constinit StaticImage face = {
    .header = {.kind = ElementKind::StaticImage,
               .bitmap_id = 0x100,
               .gauge = &gauge_header,
               .failures = f1},
};
constinit ElementHeader* root[] = {&face.header};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    child_area({0, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, crash_cb),
    child_area({10, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, returns_like_cdecl),
    child_area({20, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, unsupported_service_cb),
    child_area({30, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, unknown_event_cb),
    child_area({40, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, fpu_control_cb),
    child_area({50, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, name_outside_cb),
    child_area({60, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, cell_outside_cb),
    child_area({70, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, var_outside_cb),
    child_area({80, 0, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, integer_cell_cb),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header = header("faulty", root, mouse_areas, service<>);
