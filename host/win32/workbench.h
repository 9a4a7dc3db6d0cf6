// The workbench: a stand-in for the simulator's panel system. It loads modules, runs gauge
// instances through their life, keeps their variables current, dispatches the mouse and records
// the key events they send.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/records.h"
#include "host/core/catalogue.h"
#include "host/core/events.h"
#include "host/core/mouse.h"
#include "host/core/variables.h"
#include "host/win32/kinds.h"
#include "host/win32/module.h"
#include "host/win32/module_call.h"
#include "host/win32/services.h"

namespace host {

// The results of an element's callbacks after the last frame, one per binding slot: a needle's
// or icon's value; a slider's or sprite's horizontal and vertical shift; a sprite's rotation.
struct SlotResults {
  double value = 0, horizontal = 0, vertical = 0, rotation = 0;

  double& operator[](gauge::Slot s) {
    switch (s) {
      case gauge::Slot::Value: return value;
      case gauge::Slot::Horizontal: return horizontal;
      case gauge::Slot::Vertical: return vertical;
      case gauge::Slot::Rotation: break;
    }
    return rotation;
  }
  double operator[](gauge::Slot s) const { return const_cast<SlotResults&>(*this)[s]; }
};

// One element of an instance's chain, its kind's layout and its callbacks' results.
struct ElementState {
  gauge::ElementHeader* element;
  const KindLayout* layout;  // never null: the records were validated
  SlotResults results;
};

enum class Phase { Created, Installed, Initialized, Killed };

struct GaugeInstance {
  Module* module;
  gauge::GaugeHeader* header;
  std::vector<ElementState> elements;    // the tree in drawing order, parents before children
  std::vector<gauge::MouseArea*> areas;  // the Child areas, in list order
  std::string tooltip;
  core::MouseDispatch mouse;
  Phase phase = Phase::Created;
  std::string fault;  // set when one of its callbacks failed; the instance is then left alone

  bool faulted() const { return !fault.empty(); }
};

class Workbench : public ServiceReceiver {
 public:
  static constexpr double kFrameInterval = 1.0 / core::kPanelRate;

  // One workbench lives in a process at a time (the panel services have one receiver): a
  // second one throws std::logic_error.
  Workbench();
  ~Workbench() override;
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  core::VariableStore variables;
  std::vector<core::KeyEvent> events;
  std::vector<uint32_t> lookups;  // the tokens of every lookup_var call, in order
  bool response_model = true;
  double time = 0;

  // Loads and checks a module, then calls its init routine. Throws ModuleError.
  Module& load(const std::string& path);
  // Kills the module's live instances, calls its deinit routine and unloads it.
  void unload(Module& module);

  // A new instance of the named gauge (the module's first when empty). Throws ModuleError.
  GaugeInstance& create(Module& module, const std::string& gauge_name = "");
  void install(GaugeInstance& g);     // PreInstall
  void initialize(GaugeInstance& g);  // PreInitialize
  void start(GaugeInstance& g) {
    install(g);
    initialize(g);
  }
  // PreUpdate; each element's bindings refreshed from the store and its callbacks called, in
  // chain order; PreDraw.
  void frame(GaugeInstance& g);
  void kill(GaugeInstance& g);     // PreKill
  void destroy(GaugeInstance& g);  // killed first if it lives; the reference is gone after
  void service(GaugeInstance& g, int32_t service_id, uint32_t extra = 0);

  // Left-button actions at gauge pixels; advance() moves the clock and delivers repeats.
  void press(GaugeInstance& g, int x, int y);
  void move(GaugeInstance& g, int x, int y);
  void release(GaugeInstance& g);
  void advance(double seconds);

  struct NamedVar {
    void* cell;
    uint32_t type;
    std::string module;
  };
  const std::map<std::string, NamedVar>& named_vars() const { return named_; }
  std::optional<double> named_value(const std::string& name) const;
  bool set_named_value(const std::string& name, double value);

  const std::list<GaugeInstance>& instances() const { return instances_; }

 private:
  bool key_event(uint32_t event_id, uint32_t value) override;
  bool register_named(void* cell, uint32_t type, const char* name) override;
  bool unregister_named(const char* name) override;
  void lookup(gauge::ModuleVar* var) override;

  // Calls a module's init or deinit routine.
  CallResult call(const Module& m, const void* routine);
  // Calls a module function for an instance; a failure faults the instance.
  CallResult call(GaugeInstance& g, const std::string& what, const void* function,
                  std::initializer_list<uint32_t> args, Returns returns);
  void element_callbacks(GaugeInstance& g, ElementState& state);
  void dispatch(GaugeInstance& g, const std::vector<core::MouseCall>& calls);
  // A NUL-terminated text of the calling module; nothing, with the module call failed, when it
  // does not lie in the module.
  std::optional<std::string> module_text(const char* text) const;

  std::list<Module> modules_;
  std::list<GaugeInstance> instances_;
  std::map<std::string, NamedVar> named_;
  const Module* calling_ = nullptr;  // whose call is in progress, for the services it calls
};

}  // namespace host
