// Gauge instances driven as the module check drives them, shared with the stress test: lives of
// interleaved instances with the sound library in a given state, and values fed into the
// element bindings.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/win32/sound_library.h"
#include "host/win32/workbench.h"

namespace host::check {

struct LifePlan {
  int lives = 1;
  int instances = 2;                         // created, started, framed and killed in turn
  int frames = 5;                            // per life, of each instance
  std::function<SoundMode(int life)> sound;  // the library's state for each life
  std::function<void(core::VariableStore&, int frame)> before_frame;  // or the variables stay
};

// What one life showed.
struct Life {
  int index = 0;
  SoundMode sound = SoundMode::Held;
  std::string fault;                // the first fault of an instance, which ended the life
  bool sound_while_living = false;  // GaugeSound loaded after the frames, before the kills
  std::vector<std::string> named_while_living;  // the module's named variables then
  std::vector<std::string> named_after_kill;    // and after the last PreKill
  bool sound_after_kill = false;
};

// The lives of the module's gauge (its first when `gauge` is empty), one after the other, each
// told to `observe` once its instances are gone; stops after a life it returns false for.
void run_lives(Workbench& bench, Module& module, const std::string& gauge, SoundLibrary& sound,
               const LifePlan& plan, const std::function<bool(const Life&)>& observe);

// Each value in turn in the variable of binding slot `slot` (in its kind's order) of element
// `element` (in chain order), a frame of the instance for each, `after` told the value after
// its frame. Stops at a fault of the instance and returns the value it came with. The variable
// keeps the last value fed.
std::optional<double> feed_slot(Workbench& bench, GaugeInstance& g, size_t element, size_t slot,
                                std::span<const double> values,
                                const std::function<void(double)>& after = nullptr);

}  // namespace host::check
