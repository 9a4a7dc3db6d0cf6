// The values group: every binding slot of every element fed, in turn, the values that break
// arithmetic, the other variables at the cruise state, a frame for each. A crash (or a call
// past the time limit) fails, naming the callback and the value; a callback that answers a
// finite input with a value that is not finite is reported.
#include <cmath>
#include <limits>
#include <map>

#include "host/core/declared.h"
#include "host/win32/check/drive.h"
#include "host/win32/check/rig.h"

namespace host::check {

namespace {

using Limits = std::numeric_limits<double>;

// The values every slot gets, the finite ones first, so that a callback that keeps what it
// was given last answers each finite value before it has met one that is not; a needle also
// gets its calibration's lowest and highest values, and a variable that a variables file
// declares the ends of its slider's range, the values its author says it takes.
// clang-format off
const double kValues[] = {0, 1, -1, 1e300, -1e300, Limits::denorm_min(), -Limits::denorm_min(),
                          Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN()};
// clang-format on

std::vector<double> values_for(const gauge::ElementHeader* e, uint32_t token) {
  std::vector<double> values(std::begin(kValues), std::end(kValues));
  const auto rows = calibration_marks(e);
  if (!rows.empty()) {
    auto [lo, hi] = std::minmax_element(rows.begin(), rows.end(),
                                        [](auto& a, auto& b) { return a.value < b.value; });
    values.insert(values.begin() + 3, {lo->value, hi->value});
  }
  if (core::declared(token)) {
    const core::Range range = core::known_range(token);
    values.insert(values.begin() + 3, {range.low, range.high});
  }
  return values;
}

// The first input for which a callback answered what is not finite, and how often it did.
struct NotFinite {
  std::string input;  // "1e+300 in the binding of element 3 (Needle) (token 556)"
  double result;
  int more = 0;
};

// The values fed to the slots of one gauge, on an instance started anew after each crash.
class ValuesRun : public GaugeRun {
 public:
  using GaugeRun::GaugeRun;

  int slots = 0, declared_slots = 0, frames = 0;

  void run() {
    const std::vector<ElementState> chain = g_->elements;  // alike in every instance
    for (size_t e = 0; g_ && e < chain.size(); ++e)
      for (size_t k = 0; g_ && k < slots_of(chain[e].element).size(); ++k) feed(chain, e, k);
    for (const auto& [at, n] : not_finite_)
      group_.warn(gauge_ + ", " + element_name(chain, at.first) + ": " +
                      slots_of(chain[at.first].element)[at.second].info.callback,
                  "returns " + number(n.result) + " for a finite input: " + n.input +
                      (n.more == 0   ? ""
                       : n.more == 1 ? " (and one more input)"
                                     : " (and " + std::to_string(n.more) + " more inputs)"));
  }

 private:
  static std::string element_name(const std::vector<ElementState>& chain, size_t i) {
    return "element " + std::to_string(i + 1) + " (" + chain[i].layout->info->name + ")";
  }

  void feed(const std::vector<ElementState>& chain, size_t e, size_t k) {
    const SlotLayout& layout = slots_of(chain[e].element)[k];
    const uint32_t token = tokens_of(chain[e].element)[k];
    if (token == 0) return;  // no variable: nothing reaches the callback
    ++slots;
    if (core::declared(token)) ++declared_slots;
    const std::string binding =
        " in its " + slot_label(layout) + " (token " + std::to_string(token) + ")";
    const std::string input_of = " in the " + slot_label(layout) + " of " + element_name(chain, e) +
                                 " (token " + std::to_string(token) + ")";
    const std::vector<double> values = values_for(chain[e].element, token);
    const double cruise = rig_.bench.variables.get(token);
    std::vector<double> crashed;
    std::string first_fault;
    for (size_t at = 0; at < values.size();) {
      size_t done = 0;
      auto bad = feed_slot(rig_.bench, *g_, e, k, std::span(values).subspan(at), [&](double v) {
        ++done;
        if (std::isfinite(v)) scan(number(v) + input_of);
      });
      frames += int(done) + (bad ? 1 : 0);
      if (!bad) break;
      crashed.push_back(*bad);
      if (first_fault.empty()) first_fault = g_->fault;
      at += done + 1;
      rig_.bench.variables.set(token, cruise);
      restart();
      if (!g_) break;
    }
    rig_.bench.variables.set(token, cruise);
    if (crashed.empty()) return;
    std::string also;
    for (size_t i = 1; i < crashed.size(); ++i)
      also += (i == 1 ? "; it fails alike with " : ", ") + number(crashed[i]);
    group_.fail(gauge_ + ", " + element_name(chain, e) + ": " + layout.info.callback + " with " +
                    number(crashed[0]) + binding,
                first_fault + also);
    if (!g_)
      group_.fail(gauge_,
                  "after the crash a new instance faults at its start, so the values "
                  "stop here: " +
                      fault_);
  }

  // Every callback's result after a frame with finite inputs.
  void scan(const std::string& input) {
    for (size_t j = 0; j < g_->elements.size(); ++j) {
      const ElementState& state = g_->elements[j];
      const auto layouts = slots_of(state.element);
      for (size_t m = 0; m < layouts.size(); ++m) {
        const double r = state.results[layouts[m].info.slot];
        if (std::isfinite(r) || !slot_callback(state.element, layouts[m])) continue;
        auto [it, fresh] = not_finite_.try_emplace({j, m}, NotFinite{input, r});
        if (!fresh) ++it->second.more;
      }
    }
  }

  std::map<std::pair<size_t, size_t>, NotFinite> not_finite_;  // by element and slot
};

}  // namespace

Group check_values(const std::string& path, const Settings& settings) {
  Group g{"values"};
  Rig rig(path, settings);
  int slots = 0, declared_slots = 0, frames = 0;
  if (!run_each_gauge<ValuesRun>(rig, g, [&](const ValuesRun& run) {
        slots += run.slots;
        declared_slots += run.declared_slots;
        frames += run.frames;
      }))
    return g;
  if (g.verdict == Verdict::Pass && slots == 0)
    g.reason = "no binding slot with a variable to feed";
  else if (g.verdict == Verdict::Pass)
    g.reason = std::to_string(slots) + (slots == 1 ? " binding slot" : " binding slots") +
               " fed 0, +-1, their tables' ends, " +
               (declared_slots ? "their declared ranges' ends, " : "") +
               "+-1e300, +-infinity, +-denorm_min and NaN in " + std::to_string(frames) + " frames";
  return g;
}

}  // namespace host::check
