// What the commands of gaugebench share: their options and the common steps.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/panel_config.h"
#include "host/core/paths.h"
#include "host/win32/workbench.h"

namespace cli {

// A command line that cannot be run: exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::vector<std::string> positional;
  std::vector<std::string> sets;    // --set NAME=VALUE
  std::vector<std::string> states;  // --state FILE
  std::string gauge;                // --gauge NAME
  std::string gauges_dir;           // --gauges DIR
  std::string window;               // --window NAME
  std::string output;               // -o FILE
  int steps = 10;
  int scale = 1;
  int width = 0;                    // --width N: pictures resized to this width
  bool response = true;
  bool night = false;
  std::string play;                 // --play SCENARIO
  std::string screenshot;           // --screenshot FILE
  int frames = 18;                  // --frames N: frames before the screenshot
};

Options parse(int argc, char** argv);  // the arguments after the command
int integer(const std::string& text, const char* what);
void expect(const Options& o, size_t count, const char* command);
// The default flight state, then the state files and assignments in order.
void set_variables(const Options& o, host::Workbench& bench);
using core::folder_of;
// The window that --window names, or the file's first.
const core::PanelWindow& choose_window(const core::PanelConfig& config, const Options& o,
                                       const std::string& path);

int info(const Options& o);
int vars(const Options& o);
int render(const Options& o);
int click(const Options& o);
int drag(const Options& o);
int hold(const Options& o);
int panel(const Options& o);
int play(const Options& o);
int view(const Options& o);

}  // namespace cli
