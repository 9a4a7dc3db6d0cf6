/*
 * Runs groups of gauge instances through whole lives and feeds series of values to a single
 * element binding. run_lives takes its samples of the sound library and the named variables
 * between the steps of a life, so the order of those steps is part of the result. feed_slot works
 * on an instance that its caller has already made.
 */
#include "host/win32/check/drive.h"

namespace host::check {

namespace {

std::vector<std::string> named_of(const Workbench& bench, const Module& m) {
  std::vector<std::string> names;
  for (const auto& [name, var] : bench.named_vars())
    if (var.module == m.name) names.push_back(name);
  return names;
}

}  // namespace

void run_lives(Workbench& bench, Module& m, const std::string& gauge, SoundLibrary& sound,
               const LifePlan& plan, const std::function<bool(const Life&)>& observe) {
  for (int index = 0; index < plan.lives; ++index) {
    Life life{.index = index, .sound = plan.sound ? plan.sound(index) : SoundMode::Held};
    sound.set(life.sound);
    std::vector<GaugeInstance*> gs;
    for (int i = 0; i < plan.instances; ++i) gs.push_back(&bench.create(m, gauge));
    // Keeps the first fault it finds; later calls do not replace it.
    auto faulted = [&] {
      for (auto* g : gs)
        if (life.fault.empty() && g->faulted()) life.fault = g->fault;
      return !life.fault.empty();
    };
    for (auto* g : gs) bench.start(*g);
    // Faults are looked for between rounds, so the other instances still get their frame in the
    // round where one faults.
    for (int f = 0; f < plan.frames && !faulted(); ++f) {
      if (plan.before_frame) plan.before_frame(bench.variables, f);
      for (auto* g : gs) bench.frame(*g);
    }
    life.sound_while_living = SoundLibrary::loaded();
    life.named_while_living = named_of(bench, m);
    for (auto* g : gs) bench.kill(*g);
    // Called for its effect on life.fault: it picks up a fault raised by the kills.
    faulted();
    life.named_after_kill = named_of(bench, m);
    life.sound_after_kill = SoundLibrary::loaded();
    for (auto* g : gs) bench.destroy(*g);
    if (!observe(life)) return;
  }
}

std::optional<double> feed_slot(Workbench& bench, GaugeInstance& g, size_t element, size_t slot,
                                std::span<const double> values,
                                const std::function<void(double)>& after) {
  const uint32_t token = tokens_of(g.elements[element].element)[slot];
  for (double v : values) {
    bench.variables.set(token, v);
    bench.frame(g);
    // With values 1, 0, 2 and a fault at 0, `after` hears only of 1, 0 is returned and 2 is never
    // fed.
    if (g.faulted()) return v;
    if (after) after(v);
  }
  return std::nullopt;
}

}  // namespace host::check
