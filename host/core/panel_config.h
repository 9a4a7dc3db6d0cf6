// Panel configuration files as the simulator reads them: windows of gauges, each gauge line
// naming a module and a gauge inside it, its place and size in panel pixels, and a parameter
// string the simulator hands to the gauge.
//
//   [Window Titles]
//   Window00=Main Panel
//
//   [Window00]
//   size_mm=1024,768
//   file_1024=panel_1024.bmp
//   gauge00=ZB_Quen_Throt!ZB_Quen_Throt, 600, 400, 151, 218, some parameter text
//
// Keys and section names are matched without regard to case; "//" and ";" start comments;
// unknown sections are ignored, unknown keys of a window section are warned about.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Positions lie within -kMaxCoordinate..kMaxCoordinate, sizes within 1..kMaxSize, so that the
// sums and products of laying out a panel stay far inside an int.
inline constexpr int kMaxCoordinate = 16384, kMaxSize = 16384;

struct PanelGauge {
  int line = 0;        // in the file, for messages
  std::string key;     // gauge00
  std::string module;  // the module's file name without ".gau"
  std::string gauge;   // the gauge inside it; empty: the module's first
  int x = 0, y = 0;
  std::optional<int> width, height;  // absent: the gauge's own size, or kept in proportion
  std::string parameters;            // everything after the fourth comma; kept, passed nowhere
};

// Something wrong in a panel file, with its line ("NAME:LINE: ..." once formatted).
struct PanelProblem {
  int line = 0;
  std::string text;
  bool warning = false;  // the line is ignored and the panel drawn as it is
};

struct PanelWindow {
  std::string section;                 // Window00
  std::string title;                   // from [Window Titles]
  std::optional<int> width, height;    // size_mm
  std::string background;              // file_1024= or else file=, a bitmap beside the panel file
  int background_line = 0;             // the line naming it
  std::vector<PanelGauge> gauges;      // in file order, which is drawing order; good lines only
  std::vector<PanelProblem> problems;  // of the lines of this section, in file order
};

struct PanelConfig {
  std::string name;                    // the file as named, for messages
  std::vector<PanelWindow> windows;    // in file order
  std::vector<PanelProblem> problems;  // of lines outside any window section
};

// Collects every problem of the text with its line instead of stopping at the first: a line in
// error is left out and the rest is read.
PanelConfig parse_panel_config(std::string_view text, const std::string& name);
// Throws InputError when the file cannot be read.
PanelConfig load_panel_config(const std::string& path);

// "NAME:LINE: text", "NAME:LINE: warning: text".
std::string format_problem(const std::string& name, const PanelProblem& problem);

// The window whose section name or title is `name`, regardless of case; the first window when
// `name` is empty. Throws InputError "NAME: no window ..." listing the windows the file has.
const PanelWindow& find_window(const PanelConfig& config, std::string_view name,
                               const std::string& file);
// "Window00 (Main Panel), Window01": the windows of a file, for messages.
std::string window_list(const PanelConfig& config);

// Where a gauge of the given natural size lands: an absent width is the natural width, an
// absent height keeps the natural proportions (within 1..kMaxSize).
struct PanelRect {
  int x, y, width, height;
};
PanelRect place(const PanelGauge& gauge, int natural_width, int natural_height);

}  // namespace core
