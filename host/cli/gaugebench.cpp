// gaugebench: the workbench's command line. Loads gauge modules as the simulator would, runs
// them, exercises them with the mouse and prints what they send.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/png.h"
#include "host/core/variables.h"
#include "host/win32/describe.h"
#include "host/win32/scene.h"
#include "host/win32/workbench.h"

namespace {

// The help commands print this text as it stands. Its defaults and limits, such as 10 moves and a
// scale of 1 to 16, are repeated by hand in Options and parse, so change them together.
constexpr char kUsage[] = R"(usage: gaugebench COMMAND [ARGUMENTS] [OPTIONS]

commands:
  info MODULE.gau                   print the module's records and check them
  render MODULE.gau -o OUT.png      draw the gauge at the default flight state
  vars                              list the simulator variables the gauges read
  click MODULE.gau X Y              left-button click at gauge pixel (X, Y)
  drag MODULE.gau X1 Y1 X2 Y2       press at (X1, Y1), move to (X2, Y2), release
  hold MODULE.gau X Y SECONDS       press at (X, Y) and hold the button
  help                              this text

options of render, click, drag and hold:
  --set NAME=VALUE      set a variable (catalogue name or token number); repeatable
  --state FILE          set variables from a file of "name = value" lines
  --gauge NAME          the gauge inside the module (default: its first)
  --steps N             moves of a drag (default 10)
  --no-response         do not let key events move the variables
  --night               render: night lighting (panel lights on)
  --scale N             render: every pixel as an N x N block (1 to 16)
  -o FILE               render: the PNG to write

click, drag and hold print the key events that the gauge sends, one per line.
exit status: 0 success, 1 faulty module or gauge, 2 usage error)";

// Derives from runtime_error, so main has to catch it ahead of std::exception to give it status 2
// and the pointer to the help.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One set of options serves all the commands, and each reads just the fields it needs. The initial
// values here are what applies when an option is not given.
struct Options {
  std::vector<std::string> positional;
  std::vector<std::string> sets;
  std::vector<std::string> states;
  std::string gauge;
  int steps = 10;
  bool response = true;
  bool night = false;
  int scale = 1;
  std::string output;
};

int integer(const std::string& text, const char* what) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it can't use, so a non-zero *end means trailing text:
  // "12px" is refused. Empty text leaves *end at the terminator and needs its own test. An
  // overflowing number comes back as the largest or smallest long, which the range refuses too,
  // and the range keeps the cast to int lossless.
  if (text.empty() || *end || v < -100000 || v > 100000)
    throw UsageError(std::string("malformed ") + what + " \"" + text + "\"");
  return static_cast<int>(v);
}

Options parse(int argc, char** argv) {
  Options o;
  // Starts at 2 because argv[1] is the command, which main reads itself.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Moves the loop's own index on, so the value is not parsed again as an argument. The next
    // word is taken whatever it looks like: "--gauge --night" names a gauge "--night".
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError("option " + a + " needs a value");
      return argv[++i];
    };
    // Known names are tried first. A dash followed by a digit then counts as positional, so that a
    // coordinate such as -5 can be given, and so does a lone "-".
    if (a == "--set") o.sets.push_back(value());
    else if (a == "--state") o.states.push_back(value());
    else if (a == "--gauge") o.gauge = value();
    else if (a == "--steps") o.steps = integer(value(), "step count");
    else if (a == "--no-response") o.response = false;
    else if (a == "--night") o.night = true;
    else if (a == "--scale") o.scale = integer(value(), "scale");
    else if (a == "-o" || a == "--output") o.output = value();
    else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) throw UsageError("unknown option " + a);
    else o.positional.push_back(a);
  }
  // Checked after the loop, so the last of several --steps counts. With 0 steps a drag would be
  // released without having moved.
  if (o.steps < 1) throw UsageError("--steps must be at least 1");
  if (o.scale < 1 || o.scale > 16) throw UsageError("--scale must be 1 to 16");
  return o;
}

// The count includes the module's path where the command takes one.
void expect(const Options& o, size_t count, const char* command) {
  if (o.positional.size() != count)
    throw UsageError(std::string(command) + " takes " + std::to_string(count) + " arguments");
}

int info(const Options& o) {
  expect(o, 1, "info");
  host::Module m = host::open_module(o.positional[0]);
  host::describe_module(m, std::cout);
  // Reached only when opening and describing the module threw nothing; a ModuleError goes to main
  // instead and ends with status 1.
  std::cout << "records: valid\n";
  host::close_module(m);
  return 0;
}

int vars(const Options& o) {
  expect(o, 0, "vars");
  std::printf("%-6s %-28s %-10s %12s  %s\n", "token", "name", "unit", "cruise", "meaning");
  for (const auto& v : core::catalogue())
    std::printf("%-6u %-28s %-10s %12g  %s\n", unsigned(v.token), v.name, v.unit, v.cruise, v.meaning);
  return 0;
}

// Later sources override earlier ones: cruise values, then state files, then assignments. A --set
// therefore wins over a --state even when it comes first on the command line.
void set_variables(const Options& o, host::Workbench& bench) {
  bench.variables.load_cruise();
  for (const auto& f : o.states) core::load_state_file(f, bench.variables);
  for (const auto& s : o.sets) core::apply_assignment(s, bench.variables);
  bench.response_model = o.response;
}

int render(const Options& o) {
  expect(o, 1, "render");
  // Tested before any module is loaded, so a forgotten -o costs no gauge run.
  if (o.output.empty()) throw UsageError("render needs -o OUT.png");
  host::Workbench bench;
  set_variables(o, bench);
  host::Module& m = bench.load(o.positional[0]);
  host::GaugeInstance& g = bench.create(m, o.gauge);
  bench.start(g);
  host::settle(bench, g);
  // A faulted gauge ends here with status 1, before a PNG is written.
  if (g.faulted()) throw host::ModuleError(g.fault);
  host::PictureCache pictures;
  core::Image image = core::render(
      host::make_scene(g, pictures, o.night ? core::Lighting::Night : core::Lighting::Day));
  core::write_png(o.output, core::scale(image, o.scale));
  return 0;
}

// Runs one gauge through its start and a frame, applies the mouse actions, and prints the
// key events it sent.
int exercise(const std::string& command, const Options& o) {
  // Module path included: click adds X Y, drag two points, hold X Y SECONDS.
  size_t count = command == "click" ? 3 : command == "drag" ? 5 : 4;
  expect(o, count, command.c_str());
  std::vector<int> n;
  // Argument i lands in n[i - 1]: n[0], n[1] is the press point and n[2], n[3] the end of a drag.
  // The duration of a hold may be fractional, so a 0 takes its place here and it is parsed below.
  for (size_t i = 1; i < count; ++i)
    n.push_back(command == "hold" && i == 3 ? 0 : integer(o.positional[i], "coordinate"));
  double seconds = 0;
  if (command == "hold") {
    auto s = core::parse_number(o.positional[3]);
    if (!s || *s < 0 || *s > 3600) throw UsageError("malformed duration \"" + o.positional[3] + "\"");
    seconds = *s;
  }

  host::Workbench bench;
  set_variables(o, bench);
  host::Module& m = bench.load(o.positional[0]);
  host::GaugeInstance& g = bench.create(m, o.gauge);
  bench.start(g);
  bench.frame(g);
  bench.press(g, n[0], n[1]);
  if (command == "drag") {
    // Multiplying before dividing makes the last move land exactly on the target. From X 10 to 25
    // in 10 steps, step 1 gives 10 + 15 / 10 = 11, step 5 gives 17 and step 10 gives 25.
    for (int s = 1; s <= o.steps; ++s)
      bench.move(g, n[0] + (n[2] - n[0]) * s / o.steps, n[1] + (n[3] - n[1]) * s / o.steps);
  }
  // Click and drag leave seconds at 0 and skip this loop. A hold is rounded up to whole frames:
  // two and a half intervals run three.
  for (double t = 0; t < seconds; t += host::Workbench::kFrameInterval) {
    bench.advance(host::Workbench::kFrameInterval);
    bench.frame(g);
  }
  // The frame after the release lets the gauge react to it before the kill.
  bench.release(g);
  bench.frame(g);
  bench.kill(g);
  // Printed after the kill, and for a faulted gauge as well, so what it sent before the fault is
  // still seen. The fault itself goes to standard error, apart from the events.
  for (const auto& e : bench.events) std::cout << core::format_event(e) << "\n";
  if (g.faulted()) {
    std::cerr << "gaugebench: " << g.fault << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "help" || command == "--help" || command == "-h") {
      std::cout << kUsage << "\n";
      return 0;
    }
    // Options are parsed before the command is recognised, so a bad option is reported ahead of an
    // unknown command.
    Options o = parse(argc, argv);
    if (command == "info") return info(o);
    if (command == "vars") return vars(o);
    if (command == "render") return render(o);
    if (command == "click" || command == "drag" || command == "hold") return exercise(command, o);
    throw UsageError(command.empty() ? "no command given" : "unknown command \"" + command + "\"");
  } catch (const UsageError& e) {
    std::cerr << "gaugebench: " << e.what() << " (see gaugebench help)\n";
    return 2;
  } catch (const host::ModuleError& e) {
    std::cerr << "gaugebench: " << e.what() << "\n";
    return 1;
  } catch (const core::InputError& e) {
    // Bad state files and assignments.
    std::cerr << "gaugebench: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    // An output that cannot be written, and the like.
    std::cerr << "gaugebench: " << e.what() << "\n";
    return 1;
  }
}
