// The panel services table that the workbench writes into every module's ImportTable.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "framework/records.h"

namespace host {

// What the four services do; the workbench implements it. A call that finds the module used
// the service wrongly (a name or a record outside the module) fails the module call
// (fail_module_call) and returns false; the service then answers the module 0.
class ServiceReceiver {
 public:
  virtual ~ServiceReceiver() = default;
  virtual bool key_event(uint32_t event_id, uint32_t value) = 0;
  virtual bool register_named(void* cell, uint32_t type, const char* name) = 0;
  virtual bool unregister_named(const char* name) = 0;
  virtual void lookup(gauge::ModuleVar* var) = 0;
};

// The one table every module's ImportTable gets: its entry points are plain functions, so one
// receiver serves the whole process.
gauge::PanelServices* panel_services();

// The receiver of the services while it lives. Throws std::logic_error when another one holds
// them: the services cannot tell whose module calls them.
void claim_services(ServiceReceiver* receiver);
void release_services(ServiceReceiver* receiver);  // when it holds them

}  // namespace host
