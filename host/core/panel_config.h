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
// unknown sections are ignored, unknown keys of a window section are warned about. The text is
// UTF-8 when it starts with a byte order mark or is valid UTF-8, else the Windows Western code
// page (1252); it is read as UTF-8 either way.
//
// The windows the simulator builds are those [Window Titles] names, Window00 up to Window63,
// up to the first number it does not name; Window00 is the main window. [VcockpitNN] sections
// are textures of the virtual cockpit: a pixel_size canvas with gauges on it.
#pragma once

#include <optional>
#include <span>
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

struct Rgb8 {
  int r = 0, g = 0, b = 0;
};

// Something wrong in a panel file, with its line ("NAME:LINE: ..." once formatted).
struct PanelProblem {
  int line = 0;
  std::string text;
  bool warning = false;  // the line is ignored and the panel drawn as it is
};

struct PanelWindow {
  std::string section;               // Window00
  int line = 0;                      // of its section's header
  bool vcockpit = false;             // a [VcockpitNN] texture, not a window
  std::string title;                 // from [Window Titles]
  bool titled = false;               // [Window Titles] names it
  std::optional<int> width, height;  // size_mm (pixel_size for a texture)
  // file_1024= or else file=, a bitmap beside the panel file, and the line naming it; with
  // file_1024=, `fallback` is the file= one, taken when the other is missing.
  std::string background, fallback;
  int background_line = 0, fallback_line = 0;
  std::optional<Rgb8> background_color;  // fills a window that has no bitmap
  std::string ident;
  std::optional<bool> visible;  // absent: visible
  std::optional<int> position;  // 0 top left ... 8 bottom right, 3 columns a row
  std::optional<std::pair<double, double>> window_pos, window_size;  // parts of the screen
  int window_pos_line = 0;
  std::optional<double> window_size_ratio;  // of the main window's scale
  std::vector<PanelGauge> gauges;  // in file order, which is drawing order; good lines only
  // The first gauge number missing below a number that is there: the simulator reads none of
  // the lines numbered after it. -1: the numbers are whole.
  int gauge_stop = -1;
  // The numbers of the gauge lines not among `gauges`: repeated keys (ignored) and malformed
  // lines (which the simulator counts as there).
  std::vector<int> unheld_gauge_numbers;
  std::vector<PanelProblem> problems;  // of the lines of this section, in file order
};

struct PanelConfig {
  std::string name;                  // the file as named, for messages
  std::vector<PanelWindow> windows;  // window and texture sections, in file order
  // Indices in `windows` of the windows the simulator builds, in their title order (the first
  // is the main window); then those that no title names, then the textures, in file order.
  std::vector<size_t> order;
  size_t built = 0;                    // how many of `order` the simulator builds
  std::vector<PanelProblem> problems;  // of lines outside any window section
};

// The text as UTF-8: without its byte order mark, as it is when it is valid UTF-8, else read
// as the Windows Western code page.
std::string decode_panel_text(std::string_view bytes);

// The number of a "gaugeNN" key (any case), or -1; and the next free one after `keys`.
int gauge_number(std::string_view key);
std::string next_gauge_key(std::span<const std::string> keys);
// The key with its number made `number`, its letters as written and its digits as many as
// before (at least): "Gauge07" and 6 give "Gauge06".
std::string renumbered_key(std::string_view key, int number);
// Empty when the simulator reads the line, else why not: "not read: gauge numbers stop at
// gauge02" for a line numbered after a window's gauge_stop.
std::string not_read(int gauge_stop, const PanelGauge& gauge);

// Collects every problem of the text with its line instead of stopping at the first: a line in
// error is left out and the rest is read.
PanelConfig parse_panel_config(std::string_view text, const std::string& name);
// Throws InputError when the file cannot be read.
PanelConfig load_panel_config(const std::string& path);

// "NAME:LINE: text", "NAME:LINE: warning: text".
std::string format_problem(const std::string& name, const PanelProblem& problem);

// The window whose section name or title is `name`, regardless of case (a name that is not UTF-8
// is read as the Western code page); the main window when `name` is empty. Throws InputError "NAME:
// no window ..." listing the windows the file has.
const PanelWindow& find_window(const PanelConfig& config, std::string_view name,
                               const std::string& file);
// "Window00 (Main Panel), Window01": the windows of a file, for messages.
std::string window_list(const PanelConfig& config);
// "[Window00]", a long name cut as quote() cuts it.
std::string section_label(std::string_view section);

// Where a gauge of the given natural size lands: an absent width is the natural width, an
// absent height keeps the natural proportions (within 1..kMaxSize).
struct PanelRect {
  int x, y, width, height;
};
PanelRect place(const PanelGauge& gauge, int natural_width, int natural_height);

// Where a window of a `width` x `height` canvas starts on a screen, the main window's canvas
// `main_width` wide: the main window spans the screen's width, and every window is drawn at
// that scale times its window_size_ratio (1 when absent), or at window_size (parts of the
// screen); it stands at window_pos (parts of the screen), or else where its position code puts
// it: 0 1 2 across the top, 3 4 5 through the middle, 6 7 8 along the bottom (0 when absent).
PanelRect screen_place(const PanelWindow& window, int width, int height, int main_width,
                       int screen_width, int screen_height);

}  // namespace core
