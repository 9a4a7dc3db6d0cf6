// What the commands of gaugebench share: the table of commands and their options, the parsed
// command line, the common steps, and the program around a command.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/panel_config.h"
#include "host/core/paths.h"
#include "host/win32/workbench.h"

namespace cli {

// A command line that cannot be run: exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr size_t kOneOrMore = size_t(-1), kAnyNumber = size_t(-2);

struct Options;

// A command as the help shows it, the parser checks it and the program runs it.
struct CommandSpec {
  const char* name;
  int (*run)(const Options&);
  const char* arguments;  // for the help: "MODULE.gau X Y"
  size_t count;           // positional arguments it takes, or kOneOrMore
  const char* summary;    // one or two lines ("\n" between them)
  const char* options;    // the options it takes, separated by spaces
};

const CommandSpec* find_command(std::string_view name);
std::string usage();                            // the whole program's
std::string usage(const CommandSpec& command);  // one command's line and its options

struct Options {
  std::string command;
  std::vector<std::string> arguments;  // everything after the program's name, as given
  std::vector<std::string> positional;
  std::vector<std::string> sets;     // --set NAME=VALUE
  std::vector<std::string> states;   // --state FILE
  std::vector<std::string> vars;     // --vars FILE
  std::string gauge;                 // --gauge NAME
  std::string gauges_dir;            // --gauges DIR
  std::string window;                // --window NAME, or "all"
  std::pair<int, int> screen{0, 0};  // --screen WxH
  std::string output;                // -o FILE
  int steps = 10;
  int scale = 1;
  int width = 0;  // --width N: pictures resized to this width; 0 keeps them
  bool response = true;
  bool night = false;
  std::string play;           // --play SCENARIO
  std::string screenshot;     // --screenshot FILE
  int frames = 18;            // --frames N: frames before the screenshot
  bool areas = false;         // --areas: the mouse-area overlay over the picture
  bool calibration = false;   // --calibration: the live window's calibration overlay
  std::string record;         // --record FILE: the window's session as a scenario
  std::string layout;         // --layout KEY: the window in its layout mode
  bool sound_library = true;  // --no-sound-library: without the workbench's silent one
  std::string json;           // --json FILE: check's report for a CI system
  bool quick = false;         // --quick: check's short lifecycle
  std::string art = "code";   // --art code|images: the starter gauge's art
  bool help = false;          // COMMAND --help
};

// argv[1] is a command of the table; checks each option against the options it takes, their
// values' ranges and the count of positional arguments. Throws UsageError.
Options parse(int argc, char** argv);
int integer(const std::string& text, const char* what);
void expect(const Options& o, size_t count, const char* command);
// Throws UsageError for an output file that names one of the command's input files (its
// arguments, state files or scenario), however spelt, or an existing module.
void refuse_overwriting(const std::string& output, const Options& o, const char* option);
// Throws core::InputError naming a file that does not exist or is a folder: `what` is "module
// file", "panel file", ...
void check_input_file(const std::string& path, const char* what);
void check_module_file(const std::string& path);
bool is_module(const std::string& path);  // a .gau file, by its name
// The variables files that --vars names and those beside the modules that the command's
// arguments name (a module, or a panel file's gauges), declared before any name is read.
void declare_variables(const Options& o);
void declare_beside(const std::string& module);  // NAME.vars beside NAME.gau, if there is one
void declare_panel(const std::string& path, const std::string& gauges_dir);
// The default flight state, then the state files and assignments in order.
void set_variables(const Options& o, host::Workbench& bench);
using core::folder_of;
// The window that --window names, or the file's main one.
const core::PanelWindow& choose_window(const core::PanelConfig& config, const Options& o,
                                       const std::string& path);

// A whole program: the standard streams with plain "\n" line ends, help and version, the
// command that argv names, and every error as one line on standard error with its exit
// status: 0 success, 1 a faulty module, 2 a usage error or bad input.
int run(int argc, char** argv);
// The same with the arguments as the system hands them (wmain), made UTF-8 whatever the code
// page: file names of any letters reach the program whole.
int run(int argc, wchar_t** argv);

int info(const Options& o);
int check(const Options& o);
int vars(const Options& o);
int events(const Options& o);
int render(const Options& o);
int click(const Options& o);
int drag(const Options& o);
int hold(const Options& o);
int panel(const Options& o);
int windows(const Options& o);
int play(const Options& o);
// The live window: gaugebench.exe starts gaugebench-view.exe for it, which opens the window.
int view(const Options& o);
int new_gauge(const Options& o);

}  // namespace cli
