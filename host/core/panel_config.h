// Panel configuration files as the simulator reads them: windows of gauges, each gauge line
// naming a module and a gauge inside it, its place and size in panel pixels.
//
//   [Window Titles]
//   Window00=Main Panel
//
//   [Window00]
//   size_mm=1024,768
//   gauge00=ZB_Quen_Throt!ZB_Quen_Throt, 600, 400, 151, 218
//
// Keys and section names are matched without regard to case; "//" and ";" start comments;
// unknown sections and keys are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct PanelGauge {
  int line = 0;        // in the file, for messages
  std::string key;     // gauge00
  std::string module;  // the module's file name without ".gau"
  std::string gauge;   // the gauge inside it; empty: the module's first
  int x = 0, y = 0;
  std::optional<int> width, height;  // absent: the gauge's own size, or kept in proportion
};

struct PanelWindow {
  std::string section;  // Window00
  std::string title;    // from [Window Titles]
  std::optional<int> width, height;  // size_mm
  std::string background;            // file=, a bitmap beside the panel file
  std::vector<PanelGauge> gauges;    // in file order, which is drawing order
};

struct PanelConfig {
  std::vector<PanelWindow> windows;  // in file order
};

// Throws InputError "NAME:LINE: ..." for a malformed gauge line or size.
PanelConfig parse_panel_config(std::string_view text, const std::string& name);
PanelConfig load_panel_config(const std::string& path);

// Where a gauge of the given natural size lands: an absent width is the natural width, an
// absent height keeps the natural proportions.
struct PanelRect {
  int x, y, width, height;
};
PanelRect place(const PanelGauge& gauge, int natural_width, int natural_height);

}  // namespace core
