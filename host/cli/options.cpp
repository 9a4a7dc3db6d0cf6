#include <cstdlib>

#include "host/cli/cli.h"

namespace cli {

int integer(const std::string& text, const char* what) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < -100000 || v > 100000)
    throw UsageError(std::string("malformed ") + what + " \"" + text + "\"");
  return static_cast<int>(v);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError("option " + a + " needs a value");
      return argv[++i];
    };
    if (a == "--set") o.sets.push_back(value());
    else if (a == "--state") o.states.push_back(value());
    else if (a == "--gauge") o.gauge = value();
    else if (a == "--gauges") o.gauges_dir = value();
    else if (a == "--window") o.window = value();
    else if (a == "--steps") o.steps = integer(value(), "step count");
    else if (a == "--no-response") o.response = false;
    else if (a == "--night") o.night = true;
    else if (a == "--scale") o.scale = integer(value(), "scale");
    else if (a == "--width") o.width = integer(value(), "width");
    else if (a == "-o" || a == "--output") o.output = value();
    else if (a == "--play") o.play = value();
    else if (a == "--screenshot") o.screenshot = value();
    else if (a == "--frames") o.frames = integer(value(), "frame count");
    else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) throw UsageError("unknown option " + a);
    else o.positional.push_back(a);
  }
  if (o.steps < 1) throw UsageError("--steps must be at least 1");
  if (o.frames < 1) throw UsageError("--frames must be at least 1");
  if (o.scale < 1 || o.scale > 16) throw UsageError("--scale must be 1 to 16");
  if (o.width < 0 || o.width > 8192) throw UsageError("--width must be 1 to 8192");
  return o;
}

void expect(const Options& o, size_t count, const char* command) {
  if (o.positional.size() != count)
    throw UsageError(std::string(command) + " takes " + std::to_string(count) + " arguments");
}

const core::PanelWindow& choose_window(const core::PanelConfig& config, const Options& o,
                                       const std::string& path) {
  return core::find_window(config, o.window, path);
}

void set_variables(const Options& o, host::Workbench& bench) {
  bench.variables.load_cruise();
  for (const auto& f : o.states) core::load_state_file(f, bench.variables);
  for (const auto& s : o.sets) core::apply_assignment(s, bench.variables);
  bench.response_model = o.response;
}

}  // namespace cli
