#include "host/win32/services.h"

#include <cstdio>
#include <utility>

#include "host/win32/module_call.h"

namespace host {

namespace {

ServiceReceiver* receiver = nullptr;

// Services serve module calls: outside one nobody called them, and a module call that has
// failed gets nothing more done for it (its fault stands as reported).
bool serving() { return receiver && in_module_call() && !module_call_failed(); }

uint32_t GAUGE_CALL trigger_key_event(uint32_t event_id, uint32_t value) {
  return serving() && receiver->key_event(event_id, value);
}

uint32_t GAUGE_CALL register_var_by_name(void* cell, uint32_t type, const char* name) {
  return serving() && receiver->register_named(cell, type, name);
}

void GAUGE_CALL lookup_var(gauge::ModuleVar* var) {
  if (serving()) receiver->lookup(var);
}

uint32_t GAUGE_CALL unregister_var_by_name(const char* name) {
  return serving() && receiver->unregister_named(name);
}

// Every other slot: the caller's arguments are unknown, so the trap cannot return to it and
// ends the module call with a fault instead.
template <unsigned Slot>
void GAUGE_CALL trap() {
  char text[64];
  std::snprintf(text, sizeof text, "unsupported panel service at offset 0x%02x", Slot * 4);
  abort_module_call(text);
}

template <unsigned... Slots>
gauge::PanelServices make_table(std::integer_sequence<unsigned, Slots...>) {
  void* slots[] = {reinterpret_cast<void*>(&trap<Slots>)...};
  gauge::PanelServices t{};
  static_assert(sizeof t == sizeof slots);
  __builtin_memcpy(&t, slots, sizeof t);
  t.trigger_key_event = trigger_key_event;
  t.register_var_by_name = register_var_by_name;
  t.lookup_var = lookup_var;
  t.unregister_var_by_name = unregister_var_by_name;
  return t;
}

}  // namespace

gauge::PanelServices* panel_services() {
  static gauge::PanelServices table = make_table(std::make_integer_sequence<unsigned, 64>());
  return &table;
}

void claim_services(ServiceReceiver* r) {
  if (receiver && receiver != r)
    throw std::logic_error(
        "a second workbench in one process: the panel services serve one workbench at a time");
  receiver = r;
}

void release_services(ServiceReceiver* r) {
  if (receiver == r) receiver = nullptr;
}

}  // namespace host
