// gaugebench: the workbench's command line. Loads gauge modules as the simulator would, runs
// them, draws them, exercises them with the mouse and prints what they send.
#include <iostream>
#include <string_view>

#include "host/cli/cli.h"

namespace {

constexpr char kUsage[] = R"(usage: gaugebench COMMAND [ARGUMENTS] [OPTIONS]

commands:
  info MODULE.gau                   print the module's records and check them
  vars                              list the simulator variables the gauges read
  render MODULE.gau -o OUT.png      draw the gauge at the default flight state
  panel PANEL.cfg -o OUT.png        draw a panel window as the simulator lays it out
  play SCENARIO [-o OUT]            run a timeline; print the key events sent, and with -o
                                    write OUT.png (animated) and OUT.txt (the key events)
  view MODULE.gau | PANEL.cfg       a live window: fly the gauges with the mouse, edit the
                                    variables, watch the key events (keys: see its menu)
  click MODULE.gau X Y              left-button click at gauge pixel (X, Y)
  drag MODULE.gau X1 Y1 X2 Y2       press at (X1, Y1), move to (X2, Y2), release
  hold MODULE.gau X Y SECONDS       press at (X, Y) and hold the button
  help                              this text

options:
  --set NAME=VALUE      set a variable (catalogue name or token number); repeatable
  --state FILE          set variables from a file of "name = value" lines
  --gauge NAME          the gauge inside the module (default: its first)
  --steps N             moves of a drag (default 10)
  --no-response         do not let key events move the variables
  --night               render: night lighting (panel lights on)
  --scale N             render: every pixel as an N x N block (1 to 16)
  -o FILE               render, panel: the PNG to write
  --gauges DIR          panel: where the modules are (default: gauges beside the panel file)
  --window NAME         panel: the window section or title (default: the first window)
  --width N             panel, play: pictures resized to N pixels wide
  --play SCENARIO       view: play a scenario in the window
  --screenshot FILE     view: write the window to FILE.png after --frames N frames (default 18)
                        and close it

click, drag and hold print the key events that the gauge sends, one per line.
exit status: 0 success, 1 faulty module or gauge, 2 usage error)";

struct Command {
  std::string_view name;
  int (*run)(const cli::Options&);
};

constexpr Command kCommands[] = {
    {"info", cli::info},   {"vars", cli::vars}, {"render", cli::render},
    {"click", cli::click}, {"drag", cli::drag}, {"hold", cli::hold},
    {"panel", cli::panel}, {"play", cli::play}, {"view", cli::view},
};

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "help" || command == "--help" || command == "-h") {
      std::cout << kUsage << "\n";
      return 0;
    }
    for (const auto& c : kCommands)
      if (c.name == command) return c.run(cli::parse(argc, argv));
    throw cli::UsageError(command.empty() ? "no command given" : "unknown command \"" + command + "\"");
  } catch (const cli::UsageError& e) {
    std::cerr << "gaugebench: " << e.what() << " (see gaugebench help)\n";
    return 2;
  } catch (const core::InputError& e) {
    std::cerr << "gaugebench: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    // A faulty module or gauge, an output that cannot be written.
    std::cerr << "gaugebench: " << e.what() << "\n";
    return 1;
  }
}
