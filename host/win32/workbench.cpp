/*
 * Drives gauge instances through their life and answers the services that module code calls
 * meanwhile. Module code is entered through the two `call` overloads, which keep `calling_` set
 * for the duration, so the service handlers know whose image to check pointers against and whose
 * name to record. A failed instance call leaves its text in `fault`, and later service callbacks,
 * frames and mouse calls pass that instance by. Instances point into their module's image, so
 * `unload` drops them before it closes the module.
 */
#include "host/win32/workbench.h"

#include <cstdio>

namespace host {

namespace {

using gauge::ServiceId;

uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Depth first, each element ahead of its children; a child array ends at a null pointer. A root A
// with children B and C, where B holds D, gives A, B, D, C.
void collect(gauge::ElementHeader* e, std::vector<ElementState>& out) {
  out.push_back({e, kind_layout(e->kind), {}});
  if (e->children)
    for (auto** c = e->children; *c; ++c) collect(*c, out);
}

}  // namespace

Workbench::Workbench() { claim_services(this); }

// The services stay claimed until the last module is gone, because PreKill callbacks and deinit
// routines may still call them.
Workbench::~Workbench() {
  while (!modules_.empty()) unload(modules_.front());
  release_services(this);
}

Module& Workbench::load(const std::string& path) {
  // A list keeps its nodes in place, so this reference and the module pointers held by instances
  // survive later loads.
  Module& m = modules_.emplace_back(open_module(path));
  if (m.linkage->init) {
    CallResult r = call(m, reinterpret_cast<const void*>(m.linkage->init));
    if (!r.ok) {
      // The message is built first, since the two steps after it end the module that `m` refers
      // to.
      std::string why = m.path + ": module init routine " + r.fault;
      close_module(m);
      modules_.pop_back();
      throw ModuleError(why);
    }
  }
  return m;
}

void Workbench::unload(Module& m) {
  for (auto it = instances_.begin(); it != instances_.end();) {
    if (it->module != &m) {
      ++it;
      continue;
    }
    // Instances never installed, or already killed, get no PreKill.
    if (it->phase == Phase::Installed || it->phase == Phase::Initialized) kill(*it);
    it = instances_.erase(it);
  }
  // A named variable that a faulted gauge never withdrew would point into the unloaded image.
  std::erase_if(named_, [&](const auto& n) { return m.image.contains(n.second.cell, 1); });
  // The deinit routine's failure has nothing left to fault; the module goes either way.
  if (m.handle && m.linkage->deinit) call(m, reinterpret_cast<const void*>(m.linkage->deinit));
  close_module(m);
  modules_.remove_if([&](const Module& x) { return &x == &m; });
}

GaugeInstance& Workbench::create(Module& m, const std::string& gauge_name) {
  gauge::GaugeHeader* header = gauge_name.empty() ? m.gauges.front() : m.gauge(gauge_name);
  if (!header) throw ModuleError(m.path + ": no gauge named \"" + gauge_name + "\"");
  std::vector<ElementState> elements;
  collect(header->root[0], elements);
  std::vector<gauge::MouseArea*> areas;
  std::vector<core::MouseAreaInfo> boxes;
  std::string tooltip;
  // The list ends at its EndOfList record. `areas` and `boxes` grow together, so the area index in
  // a mouse call also finds the record in `areas`. The first tooltip with text wins.
  for (auto* a = header->mouse_areas; a->kind != gauge::MouseAreaKind::EndOfList; ++a) {
    if (a->kind == gauge::MouseAreaKind::Tooltip && tooltip.empty()) tooltip = a->target.text;
    if (a->kind != gauge::MouseAreaKind::Child) continue;
    areas.push_back(a);
    boxes.push_back({a->box.x, a->box.y, a->box.width, a->box.height, a->cursor, a->flags});
  }
  return instances_.emplace_back(GaugeInstance{&m,
                                               header,
                                               std::move(elements),
                                               std::move(areas),
                                               std::move(tooltip),
                                               core::MouseDispatch(boxes),
                                               Phase::Created,
                                               {}});
}

CallResult Workbench::call(const Module& m, const void* routine) {
  // The previous caller is put back afterwards, not cleared, so a call made inside another leaves
  // the outer one with the right module.
  const Module* outer = calling_;
  calling_ = &m;
  CallResult r = call_module(
      routine, {}, Returns::Nothing,
      m.name + (routine == reinterpret_cast<const void*>(m.linkage->init) ? ": init" : ": deinit") +
          " routine");
  calling_ = outer;
  return r;
}

CallResult Workbench::call(GaugeInstance& g, const std::string& what, const void* function,
                           std::initializer_list<uint32_t> args, Returns returns) {
  const Module* outer = calling_;
  calling_ = g.module;
  const std::string call = g.module->name + ": " + what;
  CallResult r = call_module(function, args, returns, call);
  calling_ = outer;
  // Only the first failure is kept.
  if (!r.ok && !g.faulted()) g.fault = call + " (" + g.module->where(function) + ") " + r.fault;
  return r;
}

void Workbench::service(GaugeInstance& g, int32_t id, uint32_t extra) {
  if (g.faulted()) return;
  char what[64];
  std::snprintf(what, sizeof what, "service callback at %s (%d)",
                gauge::service_name(id, "service"), int(id));
  call(g, what, reinterpret_cast<const void*>(g.header->service),
       {word(g.header), static_cast<uint32_t>(id), extra}, Returns::Nothing);
}

void Workbench::install(GaugeInstance& g) {
  service(g, int32_t(ServiceId::PreInstall));
  g.phase = Phase::Installed;
}

void Workbench::initialize(GaugeInstance& g) {
  service(g, int32_t(ServiceId::PreInitialize));
  g.phase = Phase::Initialized;
}

// The phase moves on even when the callback fails or a fault suppresses it, so `destroy` and
// `unload` do not kill the instance again.
void Workbench::kill(GaugeInstance& g) {
  service(g, int32_t(ServiceId::PreKill));
  g.phase = Phase::Killed;
}

void Workbench::destroy(GaugeInstance& g) {
  if (g.phase == Phase::Installed || g.phase == Phase::Initialized) kill(g);
  instances_.remove_if([&](const GaugeInstance& x) { return &x == &g; });
}

void Workbench::element_callbacks(GaugeInstance& g, ElementState& s) {
  // Counted from 1 for messages; `s` must lie inside `g.elements`, or the subtraction has no
  // meaning.
  const auto index = unsigned(&s - g.elements.data() + 1);
  // All slots are refreshed before the first callback runs, so a callback for one slot also sees
  // this frame's values in the others. With 10 held and 12 in the store, `previous` becomes 10 and
  // `value` 12.
  for (const SlotLayout& slot : slots_of(s.element)) {
    gauge::ModuleVar& var = slot_var(s.element, slot);
    var.previous = var.value;
    var.value = variables.get(var.token);
  }
  for (const SlotLayout& slot : slots_of(s.element)) {
    const void* callback = slot_callback(s.element, slot);
    double& result = s.results[slot.info.slot];
    // A slot without a callback takes its variable's value unchanged.
    if (!callback) {
      result = slot_var(s.element, slot).value;
      continue;
    }
    char what[96];
    std::snprintf(what, sizeof what, "%s of element %u (%s)", slot.info.callback, index,
                  s.layout->info->name);
    result = call(g, what, callback, {word(s.element)}, Returns::Double).value;
  }
}

void Workbench::frame(GaugeInstance& g) {
  // PreUpdate comes first because a gauge may look up there the inputs its element callbacks read.
  service(g, int32_t(ServiceId::PreUpdate));
  for (auto& s : g.elements) {
    if (g.faulted()) return;
    element_callbacks(g, s);
  }
  service(g, int32_t(ServiceId::PreDraw));
}

void Workbench::dispatch(GaugeInstance& g, const std::vector<core::MouseCall>& calls) {
  for (const auto& c : calls) {
    if (g.faulted()) return;
    // The callback receives a pointer to this local, which is valid only until the call returns.
    gauge::MousePoint point{c.x, c.y};
    const gauge::MouseActionInfo* action = gauge::mouse_action(c.flag);
    char what[128];
    std::snprintf(what, sizeof what, "mouse callback of area %u, called for a %s at (%d, %d),",
                  unsigned(c.area + 1), action ? action->call : "mouse action", c.x, c.y);
    call(g, what, reinterpret_cast<const void*>(g.areas[c.area]->target.callback),
         {word(&point), c.flag}, Returns::Integer);
  }
}

void Workbench::press(GaugeInstance& g, int x, int y) { dispatch(g, g.mouse.press(x, y, time)); }
void Workbench::move(GaugeInstance& g, int x, int y) { dispatch(g, g.mouse.move(x, y)); }
void Workbench::release(GaugeInstance& g) { g.mouse.release(); }

void Workbench::advance(double seconds) {
  // The clock moves before the instances are asked for repeats, so they are judged against the new
  // time.
  time += seconds;
  for (auto& g : instances_) dispatch(g, g.mouse.advance(time));
}

std::optional<double> Workbench::named_value(const std::string& name) const {
  auto it = named_.find(name);
  // Only this type is read as a double, since `register_named` checks room for one only then.
  if (it == named_.end() || it->second.type != gauge::kNamedVarFloat64) return std::nullopt;
  return *static_cast<const double*>(it->second.cell);
}

bool Workbench::set_named_value(const std::string& name, double value) {
  auto it = named_.find(name);
  if (it == named_.end() || it->second.type != gauge::kNamedVarFloat64) return false;
  *static_cast<double*>(it->second.cell) = value;
  return true;
}

std::optional<std::string> Workbench::module_text(const char* text) const {
  const ImageMap& image = calling_->image;
  std::string s;
  // Each byte is checked before it is read, so a text running off the image is caught at its edge.
  // Up to 255 characters pass; the next byte must be the NUL.
  for (const char* p = text;; ++p) {
    const char* problem = !image.contains(p, 1)   ? "passed a name outside the module"
                          : s.size() == 255 && *p ? "passed a name without an end"
                                                  : nullptr;
    if (problem) {
      fail_module_call(problem);
      return std::nullopt;
    }
    if (!*p) return s;
    s += *p;
  }
}

bool Workbench::key_event(uint32_t event_id, uint32_t value) {
  core::KeyEvent e{time, calling_->name, event_id, value};
  events.push_back(e);
  // With the model off, events are only recorded.
  if (response_model) core::respond(e, variables);
  return true;
}

bool Workbench::register_named(void* cell, uint32_t type, const char* name) {
  std::optional<std::string> n = module_text(name);
  if (!n) return false;
  // The whole double must fit: a cell 4 bytes before the image's end is refused.
  if (type == gauge::kNamedVarFloat64 && !calling_->image.contains(cell, sizeof(double))) {
    fail_module_call("registered \"" + *n + "\" with a cell outside the module");
    return false;
  }
  // Registering a name again replaces its earlier entry.
  named_[*n] = {cell, type, calling_->name};
  return true;
}

bool Workbench::unregister_named(const char* name) {
  std::optional<std::string> n = module_text(name);
  // Withdrawing an unknown name still succeeds, so a deinit routine may withdraw one that `unload`
  // has already dropped.
  if (n) named_.erase(*n);
  return n.has_value();
}

void Workbench::lookup(gauge::ModuleVar* var) {
  // The whole record is checked because its value is written below; a refused lookup is not
  // recorded.
  if (!calling_->image.contains(var, sizeof *var))
    return fail_module_call("called lookup_var with a ModuleVar outside the module");
  lookups.push_back(var->token);
  var->value = variables.get(var->token);
}

}  // namespace host
