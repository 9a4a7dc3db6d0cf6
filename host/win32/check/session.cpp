/*
 * Opens the module twice: once alone, then on the bench, so that a failed load and a faulting init
 * routine leave different states behind. Both leave `module` null, and only the second sets
 * `init_faulted`. A group asks `not_runnable` before it calls `start`, which dereferences `module`
 * unchecked.
 */
#include "host/win32/check/session.h"

#include <charconv>
#include <cmath>

namespace host::check {

std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
  char text[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, at
  // most 24 characters, so 32 are enough.
  auto [end, error] = std::to_chars(text, text + sizeof text, v);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

Session::Session(const std::string& path, const Settings& settings) : sound(settings.sound_folder) {
  sound.set(SoundMode::Held);
  bench.variables.load_cruise();
  bench.response_model = false;
  // Loaded alone first: a module that does not load at all is the earlier groups' finding,
  // one whose init routine faults is a fault of its life.
  try {
    Module m = open_module(path);
    close_module(m);
  } catch (const std::exception& e) {
    problem = e.what();
    return;
  }
  try {
    module = &bench.load(path);
  } catch (const std::exception& e) {
    problem = e.what();
    init_faulted = true;
  }
}

GaugeInstance* Session::start(const gauge::GaugeHeader& gauge, std::string& fault) {
  GaugeInstance& g = bench.create(*module, gauge.name);
  bench.start(g);
  bench.frame(g);
  if (!g.faulted()) return &g;
  // The text is copied out first, since `g` must not be read once destroyed.
  fault = g.fault;
  bench.destroy(g);
  return nullptr;
}

// Accepts a null `g`, and leaves it null when the new instance faults too.
void Session::restart(GaugeInstance*& g, const gauge::GaugeHeader& gauge, std::string& fault) {
  if (g) bench.destroy(*g);
  g = start(gauge, fault);
}

bool Session::not_runnable(Group& group) const {
  if (module) return false;
  group.not_run(init_faulted ? "not run: the module's init routine faults; see lifecycle"
                             : "not run: the module does not load; see file and records");
  return true;
}

}  // namespace host::check
