// The panel services table that the workbench writes into every module's ImportTable.
#pragma once

#include <cstdint>

#include "framework/records.h"

namespace host {

// What the four services do; the workbench implements it. Module calls run one at a time, so
// one receiver serves the whole process.
class ServiceReceiver {
 public:
  virtual ~ServiceReceiver() = default;
  virtual void key_event(uint32_t event_id, uint32_t value) = 0;
  virtual void register_named(void* cell, uint32_t type, const char* name) = 0;
  virtual void unregister_named(const char* name) = 0;
  virtual void lookup(gauge::ModuleVar* var) = 0;
};

gauge::PanelServices* panel_services();
void set_service_receiver(ServiceReceiver* receiver);

}  // namespace host
