#include "host/win32/services.h"

#include <cstdio>
#include <utility>

#include "host/win32/module_call.h"

namespace host {

namespace {

ServiceReceiver* receiver = nullptr;

uint32_t GAUGE_CALL trigger_key_event(uint32_t event_id, uint32_t value) {
  receiver->key_event(event_id, value);
  return 1;
}

uint32_t GAUGE_CALL register_var_by_name(void* cell, uint32_t type, const char* name) {
  receiver->register_named(cell, type, name);
  return 1;
}

void GAUGE_CALL lookup_var(gauge::ModuleVar* var) { receiver->lookup(var); }

uint32_t GAUGE_CALL unregister_var_by_name(const char* name) {
  receiver->unregister_named(name);
  return 1;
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

void set_service_receiver(ServiceReceiver* r) { receiver = r; }

}  // namespace host
