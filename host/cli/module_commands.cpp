// The commands on one module: its records, drawing it, and exercising it with the mouse.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "host/cli/cli.h"
#include "host/core/events.h"
#include "host/core/png.h"
#include "host/core/variables.h"
#include "host/win32/area_probe.h"
#include "host/win32/describe.h"
#include "host/win32/scene.h"

namespace cli {

namespace {

// What a mouse command does between its press and its release: a drag moves to its second
// point, a hold waits its seconds (the argument after its point).
enum class Gesture { Click, Drag, Hold };

// Runs one gauge through its start and a frame, applies the mouse actions, and prints the
// key events it sent.
int exercise(Gesture gesture, const Options& o) {
  // Only a hold has a duration among its arguments, the fourth positional; the flag keeps that
  // word out of the coordinate parsing below.
  const bool hold = gesture == Gesture::Hold;
  size_t count = o.positional.size();
  std::vector<int> n;
  // Word 0 is the module, so the coordinates start at 1: n is {x, y} for a click and {x1, y1, x2,
  // y2} for a drag. A hold's duration gets a 0 here, as it may be a fraction that integer() would
  // refuse. The argument count was settled by parse(), so n[0] and n[1] exist, and for a drag n[2]
  // and n[3].
  for (size_t i = 1; i < count; ++i)
    n.push_back(hold && i == 3 ? 0 : integer(o.positional[i], "coordinate"));
  double seconds = 0;
  if (hold) {
    auto s = core::parse_number(o.positional[3]);
    // Written so that nan fails too.
    if (!s || !(*s >= 0 && *s <= 3600))
      throw UsageError("malformed duration " + core::quote(o.positional[3]) +
                       ": 0 to 3600 seconds");
    seconds = *s;
  }
  // The numbers are judged first, so a malformed one is a usage error before any module is looked
  // for or loaded.
  check_module_file(o.positional[0]);

  host::Workbench bench;
  // The variables are in place before the module loads, so that the gauge's start and first frame
  // already see them.
  set_variables(o, bench);
  host::Module& m = bench.load(o.positional[0]);
  host::GaugeInstance& g = bench.create(m, o.gauge);
  bench.start(g);
  bench.frame(g);
  if (!g.mouse.area_at(n[0], n[1])) {
    // Not an error: the gauge ignores such a press, as the simulator's would.
    std::string areas;
    for (const auto& a : g.mouse.areas())
      areas += (areas.empty() ? "" : ", ") + core::describe_area(a);
    std::cerr << "gaugebench: no mouse area at (" << n[0] << ", " << n[1]
              << "); the gauge's areas: " << (areas.empty() ? "none" : areas) << "\n";
  }
  bench.press(g, n[0], n[1]);
  // Each move is computed from the press point, not from the move before, so rounding does not add
  // up: from 10 to 50 in 10 steps it goes 14, 18 and so on, and step 10 lands exactly on 50.
  // Multiplying before dividing keeps the fractions; the product stays within an int because
  // integer() and --steps bound it to 200000 * 10000 = 2000000000.
  if (gesture == Gesture::Drag) {
    for (int s = 1; s <= o.steps; ++s)
      bench.move(g, n[0] + (n[2] - n[0]) * s / o.steps, n[1] + (n[3] - n[1]) * s / o.steps);
  }
  // For a click or a drag seconds is 0 and no frame runs here. A hold runs a frame for each
  // interval it begins, so a last, partial interval still gets a whole one.
  for (double t = 0; t < seconds; t += host::Workbench::kFrameInterval) {
    bench.advance(host::Workbench::kFrameInterval);
    bench.frame(g);
  }
  // The frame after the release lets the gauge act on it before it is killed. The events are read
  // after the kill, so that those sent up to then are printed too.
  bench.release(g);
  bench.frame(g);
  bench.kill(g);
  for (const auto& e : bench.events) std::cout << core::format_event(e) << "\n";
  // The events already printed stay on standard output, apart from the fault's message; status 1
  // marks the gauge as faulty.
  if (g.faulted()) {
    std::cerr << "gaugebench: " << g.fault << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int info(const Options& o) {
  check_module_file(o.positional[0]);
  host::Module m = host::open_module(o.positional[0]);
  host::describe_module(m, std::cout);
  std::cout << "records: valid\n";
  host::close_module(m);
  return 0;
}

// The modules named do not filter the list. They count because run() has already declared the
// variables files beside them, whose rows follow the catalogue's.
int vars(const Options& o) {
  for (const auto& p : o.positional) check_module_file(p);
  std::printf("%-6s %-28s %-10s %12s  %s\n", "token", "name", "unit", "cruise", "meaning");
  auto row = [](const core::VariableInfo& v) {
    std::printf("%-6u %-28s %-10s %12g  %s\n", unsigned(v.token), v.name, v.unit, v.cruise,
                v.meaning);
  };
  for (const auto& v : core::catalogue()) row(v);
  for (const core::VariableInfo* v : core::declared_variables()) row(*v);
  return 0;
}

int events(const Options& o) {
  for (const auto& p : o.positional) check_module_file(p);
  std::printf("%-6s %-8s %-34s %s\n", "event", "hex", "name", "response model");
  // The "0x" and six padded digits together fill the eight columns of the "hex" heading.
  auto row = [](uint32_t id, const char* name, const std::string& response) {
    std::printf("%-6u 0x%-6x %-34s %s\n", unsigned(id), unsigned(id), name, response.c_str());
  };
  for (const auto& e : core::event_catalogue()) row(e.id, e.name, core::describe_response(e));
  for (const auto& e : core::declared_events())
    row(e.id, e.name.c_str(), "none (declared in a variables file)");
  return 0;
}

int render(const Options& o) {
  if (o.output.empty()) throw UsageError("render needs -o OUT.png");
  check_module_file(o.positional[0]);
  host::Workbench bench;
  set_variables(o, bench);
  host::Module& m = bench.load(o.positional[0]);
  host::GaugeInstance& g = bench.create(m, o.gauge);
  bench.start(g);
  host::settle(bench, g);
  // A gauge that faulted while settling gives no picture: this leaves before the output file is
  // written.
  if (g.faulted()) throw host::ModuleError(g.fault);
  host::PictureCache pictures;
  core::Image image = core::render(
      host::make_scene(g, pictures, o.night ? core::Lighting::Night : core::Lighting::Day));
  // The marks need both sizes, so the natural one is kept before scaling replaces the image.
  int natural_width = image.width, natural_height = image.height;
  image = core::scale(image, o.scale);
  if (o.areas) {
    std::vector<core::AreaMark> areas;
    std::vector<core::TipMark> tips;
    host::add_marks(host::probe_areas(o.positional[0], o.gauge, bench), g.tooltip,
                    {0, 0, image.width, image.height}, natural_width, natural_height, areas, tips);
    // The labels in a column right of the gauge, on the panel's colour.
    int widest = 0;
    for (const auto& a : areas) widest = std::max(widest, core::text_width(a.label, o.scale));
    // With a gauge 161 wide at scale 2, the image is 322, the labels start at 322 + 48 = 370, and
    // a widest label of 100 makes the picture 370 + 100 + 16 = 486 wide.
    int column = image.width + 24 * o.scale;
    core::Image wide(column + widest + 8 * o.scale, image.height, core::pack(40, 42, 46));
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) wide.at(x, y) = image.at(x, y);
    image = std::move(wide);
    core::draw_areas(image, areas, tips, o.scale, column);
  }
  core::write_png(o.output, image);
  return 0;
}

int click(const Options& o) { return exercise(Gesture::Click, o); }
int drag(const Options& o) { return exercise(Gesture::Drag, o); }
int hold(const Options& o) { return exercise(Gesture::Hold, o); }

}  // namespace cli
