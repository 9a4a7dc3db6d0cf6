/*
 * Turns the command line into one command's run and its outcome into an exit status. Two constant
 * tables, of options and of commands, drive the parsing, the checks and the help texts alike. The
 * wide run() converts the arguments to UTF-8 for the narrow one, which finds the command, has
 * parse() fill an Options through the setters of the table, starts the time limit on module calls,
 * settles the sound library, declares variables and only then calls the command's function. Errors
 * travel as exceptions up to that run(), where their type decides the status. The commands share
 * the remaining functions for numbers, input files and starting variables.
 */
#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <tuple>

#include "host/win32/files.h"
#include "host/cli/cli.h"
#include "host/core/text.h"
#include "host/win32/module_call.h"
#include "host/win32/sound_library.h"

namespace cli {

namespace {

// One row of the option table. The setter is a plain function pointer, which the captureless
// lambdas of the table convert to, so the table can be constexpr. parse() tests high alone to tell
// a number from a text, so a numeric option needs a high above 0.
struct OptionSpec {
  const char* name;
  const char* value;  // what its value is, for the help; empty for a switch
  const char* help;
  // What it sets: the value as given, and as a number when it has a range.
  void (*set)(Options& o, const std::string& value, int number);
  int low = 0, high = 0;  // a number's range; a text when both are 0
  bool output = false;    // its value names a file the command writes
};

// "1920x1080": 100 to 16384 each way.
std::pair<int, int> screen_size(const std::string& text) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  // Exactly three conversions must succeed: "1920x" gives two, and "1920x1080p" gives four because
  // the last %c catches whatever follows the height.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
      w < 100 || h < 100 || w > core::kMaxSize || h > core::kMaxSize)
    throw UsageError("--screen takes WIDTHxHEIGHT of 100 to 16384 each, not " + core::quote(text));
  return {w, h};
}

// The order here is the order in the help. A name must be spelled here just as in the options
// lists of kCommands, since takes() compares whole words.
constexpr OptionSpec kOptions[] = {
    {"--set", "NAME=VALUE", "set a variable (catalogue name or token number); repeatable",
     [](Options& o, const std::string& v, int) { o.sets.push_back(v); }},
    {"--state", "FILE", "set variables from a file of \"name = value\" lines; repeatable",
     [](Options& o, const std::string& v, int) { o.states.push_back(v); }},
    {"--vars", "FILE", "declare the variables and key events of a variables file; repeatable",
     [](Options& o, const std::string& v, int) { o.vars.push_back(v); }},
    {"--no-response", "", "do not let key events move the variables",
     [](Options& o, const std::string&, int) { o.response = false; }},
    {"--gauge", "NAME", "the gauge inside the module (default: its first)",
     [](Options& o, const std::string& v, int) { o.gauge = v; }},
    {"--gauges", "DIR", "where the modules are (default: the gauges folder beside the file)",
     [](Options& o, const std::string& v, int) {
       // Checked while parsing, so that a wrong folder is a usage error naming the option, before
       // any module is loaded.
       const DWORD attributes = host::file_attributes(v);
       if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
         throw UsageError(
             "--gauges " + core::quote(v) + ": " +
             (attributes == INVALID_FILE_ATTRIBUTES ? "no such folder" : "a file, not a folder"));
       o.gauges_dir = v;
     }},
    {"--window", "NAME",
     "the panel's window section or title (default: its main window); all: every window",
     [](Options& o, const std::string& v, int) { o.window = v; }},
    {"--screen", "WxH",
     "the windows that start visible, where they start on a screen of W x H pixels",
     [](Options& o, const std::string& v, int) { o.screen = screen_size(v); }},
    {"--steps", "N", "moves of the drag, 1 to 10000 (default 10)",
     [](Options& o, const std::string&, int n) { o.steps = n; }, 1, 10000},
    {"--night", "", "night lighting (panel lights on)",
     [](Options& o, const std::string&, int) { o.night = true; }},
    {"--scale", "N", "every pixel as an N x N block, 1 to 16",
     [](Options& o, const std::string&, int n) { o.scale = n; }, 1, 16},
    {"--width", "N", "pictures resized to N pixels wide, 1 to 8192",
     [](Options& o, const std::string&, int n) { o.width = n; }, 1, 8192},
    {"-o", "FILE", "the PNG to write; play writes FILE.png (animated) and FILE.txt (key events)",
     [](Options& o, const std::string& v, int) { o.output = v; }, 0, 0, true},
    {"--play", "SCENARIO", "play a scenario in the window",
     [](Options& o, const std::string& v, int) { o.play = v; }},
    {"--screenshot", "FILE", "write the window to FILE (PNG) after --frames frames, and close it",
     [](Options& o, const std::string& v, int) { o.screenshot = v; }, 0, 0, true},
    {"--frames", "N", "frames before the screenshot, 1 to 100000 (default 18)",
     [](Options& o, const std::string&, int n) { o.frames = n; }, 1, 100000},
    {"--areas", "", "outline every mouse area with the key event it sends and its cursor",
     [](Options& o, const std::string&, int) { o.areas = true; }},
    {"--calibration", "", "start with the calibration overlay (every needle's pivot and points)",
     [](Options& o, const std::string&, int) { o.calibration = true; }},
    {"--record", "FILE", "record the presses, drags, holds and variable changes as a scenario",
     [](Options& o, const std::string& v, int) { o.record = v; }, 0, 0, true},
    {"--layout", "KEY", "start in the layout mode with the gauge line KEY selected (- for none)",
     [](Options& o, const std::string& v, int) { o.layout = v; }},
    {"--no-sound-library", "", "no silent sound library loaded: the gauges seek one every frame",
     [](Options& o, const std::string&, int) { o.sound_library = false; }},
    {"--json", "FILE", "also write the report as JSON to FILE, for a CI system",
     [](Options& o, const std::string& v, int) { o.json = v; }, 0, 0, true},
    {"--quick", "", "100 lifecycles instead of 1000: a check in seconds",
     [](Options& o, const std::string&, int) { o.quick = true; }},
    {"--art", "code|images", "the starter's art: drawing code (default) or image files",
     [](Options& o, const std::string& v, int) { o.art = v; }},
};

constexpr char kState[] = "--set --state --no-response";

// Each row holds the name, the function, the arguments for the help, their count, the summary and
// the options taken. The count includes the module or panel file, so drag has 5: the file and four
// coordinates. A newline in a summary is where the help continues on an indented line. The option
// names are parted by single spaces, as takes() splits them. For new, which has no exact count,
// new_gauge itself refuses a third argument.
constexpr CommandSpec kCommands[] = {
    {"info", info, "MODULE.gau", 1, "print the module's records, its gauges' sizes, and check them",
     "--vars"},
    {"check", check, "MODULE.gau...", kOneOrMore,
     "examine modules before they ship: file, records, pictures,\n"
     "lifecycle, bad values and mouse, each PASS, WARN or FAIL",
     "--json --quick --vars"},
    {"vars", vars, "[MODULE.gau...]", kAnyNumber,
     "list the variables the gauges read and the modules' variables\n"
     "files declare, with the default flight state",
     "--vars"},
    {"events", events, "[MODULE.gau...]", kAnyNumber,
     "list the key events the gauges send and the modules' variables\n"
     "files declare, with the response model's answers",
     "--vars"},
    {"render", render, "MODULE.gau -o OUT.png", 1, "draw the gauge at the default flight state",
     "--set --state --vars --no-response --gauge --night --scale --areas -o --no-sound-library"},
    {"panel", panel, "PANEL.cfg -o OUT.png", 1, "draw a panel window as the simulator lays it out",
     "--set --state --vars --no-response --gauges --window --screen --night --scale --width "
     "--areas -o --no-sound-library"},
    {"windows", windows, "PANEL.cfg", 1,
     "list the panel's windows: title, ident, visible, canvas,\n"
     "bitmap, gauge lines and problems",
     "--gauges --no-sound-library"},
    {"play", play, "SCENARIO [-o OUT]", 1,
     "run a timeline; print the key events sent, and with -o\n"
     "write OUT.png (animated) and OUT.txt (the key events)",
     "--set --state --vars --no-response --gauges --night --scale --width -o --no-sound-library"},
    {"view", view, "MODULE.gau | PANEL.cfg", 1,
     "a live window: fly the gauges with the mouse, edit the\n"
     "variables, watch the key events (keys: see its menu)",
     "--set --state --vars --no-response --gauge --gauges --window --night --play --screenshot "
     "--frames --record --areas --calibration --layout --no-sound-library"},
    {"click", click, "MODULE.gau X Y", 3, "left-button click at gauge pixel (X, Y)",
     "--set --state --vars --no-response --gauge"},
    {"drag", drag, "MODULE.gau X1 Y1 X2 Y2", 5, "press at (X1, Y1), move to (X2, Y2), release",
     "--set --state --vars --no-response --gauge --steps"},
    {"hold", hold, "MODULE.gau X Y SECONDS", 4, "press at (X, Y) and hold the button",
     "--set --state --vars --no-response --gauge"},
    {"new", new_gauge, "NAME [DIR]", kOneOrMore,
     "write a starter gauge into DIR (default: NAME) that builds\n"
     "with the gauge kit and passes the check",
     "--art"},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown name.
// "--output" has no row: parse() turns it into "-o" before asking.
const OptionSpec* find_option(std::string_view name) {
  for (const auto& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// Compares word by word rather than searching for a substring: panel takes "--gauges" but not
// "--gauge", which a substring search would find inside it.
bool takes(const CommandSpec& command, std::string_view option) {
  std::string_view list = command.options;
  while (!list.empty()) {
    // At the last word find() gives npos, so substr() takes all that is left, and the list is then
    // emptied to end the loop.
    size_t space = list.find(' ');
    if (list.substr(0, space) == option) return true;
    list = space == std::string_view::npos ? "" : list.substr(space + 1);
  }
  return false;
}

// Leaves at least one blank after the text, even when it fills the column, and never cuts it: 25
// characters in a column of 22 come out as 26, and the help beside them just moves right.
std::string padded(std::string text, size_t width) {
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

// A switch has an empty value, so it gets no blank between its name and the padding.
std::string option_line(const OptionSpec& o) {
  return "  " + padded(std::string(o.name) + (*o.value ? " " : "") + o.value, 22) + o.help + "\n";
}

// The indent is the column where the first line of the summary starts, so that the lines after it
// align: 36 in the list of commands, which is two blanks and a name column of 34, and 2 in a
// command's own help.
std::string summary(const CommandSpec& c, size_t indent) {
  std::string out;
  for (const char* p = c.summary; *p; ++p)
    if (*p == '\n')
      out.append("\n").append(indent, ' ');
    else
      out += *p;
  return out;
}

// The whole text must be the number: "10x" leaves end on the x. An empty text is tested apart,
// since strtol would read it as 0 with nothing left over. A number too large for a long comes back
// as the largest long, which is above every range in the table and so refused.
int bounded(const std::string& text, const OptionSpec& o) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < o.low || v > o.high)
    throw UsageError(std::string(o.name) + " takes a whole number from " + std::to_string(o.low) +
                     " to " + std::to_string(o.high) + ", not " + core::quote(text));
  return int(v);
}

// A lone "-" is an argument too. A file whose name starts with a dash can be given after "--",
// where parse() no longer asks this.
bool is_option(const std::string& a) {
  // "-5" is a coordinate, not an option.
  return a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]));
}

// The file's identity (volume and index), which two spellings of one path share; nothing when
// it cannot be opened.
std::optional<std::tuple<DWORD, DWORD, DWORD>> file_identity(const std::string& path) {
  // Access 0 asks only for the file's attributes, and sharing everything avoids a conflict with a
  // program that has it open. The backup flag is what lets CreateFileW open a folder.
  HANDLE h = CreateFileW(host::wide_path(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  // Closed before the result is looked at, so the handle is released on both ways out.
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return std::tuple{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// A gauge module, or any other Windows program or DLL: a file named .gau or starting "MZ".
bool is_module_file(const std::string& path) {
  // The name decides first, whatever the file holds. A file with another name must yield both
  // bytes: one that is empty, one byte long or unreadable fails the read and is not a module.
  if (path.size() >= 4 && core::lower(path.substr(path.size() - 4)) == ".gau") return true;
  char magic[2] = {};
  std::ifstream in(path, std::ios::binary);
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

// Null for an unknown or empty name; run() relies on that to refuse a command line without a
// command. "help" and "--version" are not in the table, so run() handles them itself.
const CommandSpec* find_command(std::string_view name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// The general help, built from both tables, so a new row shows up here without further work.
std::string usage() {
  std::string out =
      "usage: gaugebench COMMAND [ARGUMENTS] [OPTIONS]\n"
      "       gaugebench COMMAND --help   the command's arguments and options\n"
      "       gaugebench --version\n\ncommands:\n";
  for (const auto& c : kCommands)
    out += "  " + padded(std::string(c.name) + " " + c.arguments, 34) + summary(c, 36) + "\n";
  out += "  " + padded("help [COMMAND]", 34) + "this text, or the command's\n\noptions:\n";
  for (const auto& o : kOptions) out += option_line(o);
  return out +
         "\n-- ends the options: every word after it is an argument.\n"
         "click, drag and hold print the key events that the gauge sends, one per line.\n"
         "exit status: 0 success, 1 faulty module or gauge, 2 usage error or bad input\n";
}

// Lists the command's options in the order of kOptions, not in that of the command's own list.
std::string usage(const CommandSpec& c) {
  bool options = *c.options;
  std::string out = "usage: gaugebench " + std::string(c.name) + (*c.arguments ? " " : "") +
                    c.arguments + (options ? " [OPTIONS]" : "") + "\n  " + summary(c, 2) + "\n";
  if (options) {
    out += "\noptions:\n";
    for (const auto& o : kOptions)
      if (takes(c, o.name)) out += option_line(o);
  }
  return out;
}

// Like bounded(), but for arguments, which have no option row: what names the argument in the
// message. The limits of 100000 either way also keep the drag arithmetic of the mouse commands
// within an int, so widening them means changing that too.
int integer(const std::string& text, const char* what) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < -100000 || v > 100000)
    throw UsageError(std::string("malformed ") + what + " " + core::quote(text));
  return static_cast<int>(v);
}

// Needs argv[1] to be there; run() calls this only after finding a command by that name. Whatever
// is wrong with the words leaves as a UsageError, so a caller never gets a half-filled Options.
Options parse(int argc, char** argv) {
  Options o;
  o.command = argv[1];
  const CommandSpec* command = find_command(o.command);
  if (!command) throw UsageError("unknown command " + core::quote(o.command));
  // The words as given, the command included, before any is interpreted: view hands them on to the
  // window's program.
  o.arguments.assign(argv + 1, argv + argc);
  // Checked after the loop, because the inputs they are compared with may come later on the line,
  // as in "render -o OUT.png MODULE.gau".
  std::vector<std::pair<const char*, std::string>> outputs;  // option and file
  bool options_ended = false;  // by "--": every word after it is an argument
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Only the first "--" is dropped; a second one is an argument like any other word.
    if (a == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
    // Only noted, and the loop goes on: a wrong option beside --help is still reported. What it
    // waives is the argument count, so "render --help" needs no module.
    if (!options_ended && (a == "--help" || a == "-h")) {
      o.help = true;
      continue;
    }
    if (options_ended || !is_option(a)) {
      o.positional.push_back(a);
      continue;
    }
    if (a == "--output") a = "-o";
    const OptionSpec* option = find_option(a);
    // An option joined to its value by "=" gets a hint: "--scale=2" is answered with "write
    // --scale 2". Without a known option before the "=" the message is the plain one.
    if (!option) {
      const size_t eq = a.find('=');
      if (eq != std::string::npos && find_option(a.substr(0, eq)))
        throw UsageError("unknown option " + core::quote(a) + " (write " + a.substr(0, eq) + " " +
                         a.substr(eq + 1) + ")");
      throw UsageError("unknown option " + core::quote(a));
    }
    if (!takes(*command, a)) throw UsageError(o.command + " does not take " + a);
    std::string value;
    // The next word is the value whatever it looks like, so "--layout -" works, and a "--" here is
    // taken as a value and does not end the options. Advancing i keeps the loop from reading it
    // again.
    if (*option->value) {
      if (i + 1 >= argc) throw UsageError(a + " needs a value: " + option->value);
      value = argv[++i];
    }
    int number = option->high ? bounded(value, *option) : 0;
    if (option->output) outputs.emplace_back(option->name, value);
    // Repeating an option follows its setter: --set, --state and --vars append, the others keep
    // the last value.
    option->set(o, value, number);
  }
  if (!o.help) expect(o, command->count, command->name);
  for (const auto& [option, file] : outputs) refuse_overwriting(file, o, option);
  return o;
}

void refuse_overwriting(const std::string& output, const Options& o, const char* option) {
  // The files are compared by identity and not by name, so "out.png" and ".\out.png" count as one.
  const auto id = file_identity(output);
  if (!id) return;  // not there yet, or a folder only the writing can tell of
  std::vector<std::string> inputs = o.positional;
  inputs.insert(inputs.end(), o.states.begin(), o.states.end());
  if (!o.play.empty()) inputs.push_back(o.play);
  std::string why;
  // The id of the output holds a value here, so an input that cannot be opened, or a word that is
  // no file, never equals it. The first match gives the reason.
  for (const auto& input : inputs)
    if (why.empty() && file_identity(input) == id)
      why = "it names " + core::quote(input) + ", one of the command's own files";
  // An existing module is protected even when the command does not read it, as after a slip like
  // "-o" followed by the module's own name.
  if (why.empty() && is_module_file(output)) why = "it names an existing module";
  if (!why.empty())
    throw UsageError(std::string(option) + " " + core::quote(output) + ": refused: " + why +
                     ", which the output would overwrite (give " + option + " a file of its own)");
}

// kOneOrMore and kAnyNumber stand for rules rather than counts, so they are tested beside the
// exact match. For "click" with two words the message reads "click takes 3 arguments, not 2:
// MODULE.gau X Y".
void expect(const Options& o, size_t count, const char* command) {
  if (o.positional.size() == count || count == kAnyNumber ||
      (count == kOneOrMore && !o.positional.empty()))
    return;
  const CommandSpec* c = find_command(command);
  std::string takes = count == kOneOrMore ? "1 argument or more"
                      : count == 0        ? "no arguments"
                      : count == 1        ? "1 argument"
                                          : std::to_string(count) + " arguments";
  throw UsageError(std::string(command) + " takes " + takes + ", not " +
                   std::to_string(o.positional.size()) +
                   (c && *c->arguments ? std::string(": ") + c->arguments : ""));
}

const core::PanelWindow& choose_window(const core::PanelConfig& config, const Options& o,
                                       const std::string& path) {
  return core::find_window(config, o.window, path);
}

// Tells a missing path from a folder, each with its own message; what is the noun that completes
// both. The InputError becomes status 2 in run().
void check_input_file(const std::string& path, const char* what) {
  DWORD attributes = host::file_attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) throw core::InputError(path + ": no such " + what);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    throw core::InputError(path + ": a folder, not a " + what);
}

void check_module_file(const std::string& path) { check_input_file(path, "module file"); }

// Goes by the name alone, in either case, and reads nothing, unlike is_module_file(). The size
// test keeps substr() from a start before the text.
bool is_module(const std::string& path) {
  return path.size() >= 4 && core::lower(path.substr(path.size() - 4)) == ".gau";
}

// The name must end in a four-character extension, which is cut off unchecked: "fuel.gau" leads to
// "fuel.vars". Both callers see to that, one by asking is_module(), the other by adding ".gau". A
// module without such a file is normal and passed over in silence.
void declare_beside(const std::string& module) {
  const std::string path = module.substr(0, module.size() - 4) + ".vars";
  const DWORD attributes = host::file_attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    core::declare(core::load_vars_file(path));
}

void declare_panel(const std::string& path, const std::string& gauges_dir) {
  core::PanelConfig config;
  // Only an InputError is swallowed, as the command will load the same file and report it; any
  // other exception goes on to run().
  try {
    config = core::load_panel_config(path);
  } catch (const core::InputError&) {
    return;  // the command says what is wrong with the file
  }
  for (const auto& window : config.windows)
    for (const auto& line : window.gauges)
      declare_beside(core::join_path(gauges_dir, line.module + ".gau"));
}

// The files given with --vars are declared first, then those found beside the modules. Words that
// are neither a module's name nor a panel of panel or view, such as the coordinates of click, fall
// through without effect.
void declare_variables(const Options& o) {
  for (const auto& f : o.vars) core::declare(core::load_vars_file(f));
  for (const auto& p : o.positional) {
    if (is_module(p))
      declare_beside(p);
    else if (o.command == "panel" || o.command == "view")
      declare_panel(p,
                    o.gauges_dir.empty() ? core::join_path(folder_of(p), "gauges") : o.gauges_dir);
  }
}

void set_variables(const Options& o, host::Workbench& bench) {
  // Each layer overrides the one before: the cruise state, then the state files, then the single
  // assignments. So --set wins over --state wherever it stands on the command line, and among
  // several of one kind the later is applied last.
  bench.variables.load_cruise();
  for (const auto& f : o.states) core::load_state_file(f, bench.variables);
  for (const auto& s : o.sets) core::apply_assignment(s, bench.variables);
  bench.response_model = o.response;
}

int run(int argc, wchar_t** argv) {
  std::vector<std::string> text;
  for (int i = 0; i < argc; ++i) text.push_back(host::utf8(argv[i]));
  // The pointers are taken only once all the strings are stored: a growing vector moves its
  // strings, and a short one keeps its characters inside itself, so an earlier pointer would
  // dangle. The closing null is what argv has by convention, and text outlives the call.
  std::vector<char*> pointers;
  for (auto& t : text) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return run(argc, pointers.data());
}

// An interrupted command (Ctrl+C, Ctrl+Break, its console closed) ends with the shell's status
// for an interrupt, 130, never 0, so that a script does not take it for success. It ends at
// once, without the modules' detach routines, which may be what it was waiting on.
static BOOL WINAPI interrupted(DWORD) {
  TerminateProcess(GetCurrentProcess(), 130);
  return TRUE;
}

int run(int argc, char** argv) {
  // Set first, so that an interrupt has its own status from the start of the command.
  SetConsoleCtrlHandler(interrupted, TRUE);
  // The C library would write "\r\n" for "\n", which scripts reading the output do not expect.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::string name = argc > 1 ? argv[1] : "";
  // Looked up outside the try block because the handler for usage errors needs it, to point to the
  // command's own help or to the general one.
  const CommandSpec* command = find_command(name);
  try {
    // With no second word the general help is printed; with an unknown one it is an error, not the
    // general help. Words after the second are ignored.
    if (name == "help" || name == "--help" || name == "-h") {
      const CommandSpec* about = argc > 2 ? find_command(argv[2]) : nullptr;
      if (argc > 2 && !about) throw UsageError("unknown command " + core::quote(argv[2]));
      std::cout << (about ? usage(*about) : usage());
      return 0;
    }
    if (name == "--version") {
      std::cout << "gaugebench " GAUGEBENCH_VERSION "\n";
      return 0;
    }
    // This must come before parse(), which relies on a command being there.
    if (!command)
      throw UsageError(name.empty() ? "no command given" : "unknown command " + core::quote(name));
    Options o = parse(argc, argv);
    // Answered before the time limit, the sound library and the declarations, so asking for help
    // loads nothing.
    if (o.help) {
      std::cout << usage(*command);
      return 0;
    }
    // Every module call of the command, its modules' DllMain included, under a time limit;
    // started before anything is loaded.
    host::CallTimeLimit limit(host::kCallLimitMs);
    // Before any module is loaded, so that their lookups of the sound library find it.
    if (takes(*command, "--no-sound-library")) {
      // Only commands that list the option get either treatment; for the others, such as click,
      // the library is neither loaded nor hidden here.
      if (o.sound_library)
        host::load_silent_sound_library();
      else
        host::hide_silent_sound_library();
    }
    // The declarations must precede the command, which looks names up: a --set of a variable from
    // a variables file needs it declared by then, and vars and events list what was declared.
    declare_variables(o);
    return command->run(o);
  } catch (const UsageError& e) {
    // Handlers are tried in order, so the two specific ones stand before the one for
    // std::exception. A usage error adds where to find help; it and bad input give 2, which lets a
    // script tell them from a faulty module's 1.
    std::cerr << "gaugebench: " << e.what() << " (see gaugebench "
              << (command ? name + " --help" : std::string("help")) << ")\n";
    return 2;
  } catch (const core::InputError& e) {
    std::cerr << "gaugebench: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    // A faulty module or gauge.
    std::cerr << "gaugebench: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace cli
