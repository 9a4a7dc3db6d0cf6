// The mouse-area overlay: where a panel or a gauge can be clicked, drawn over its picture. Every
// area outlined in the colour of what it answers (click green, drag orange, repeat blue), with a
// label of the key event it sends and its cursor; the tooltip of a gauge as a dashed outline of
// the gauge with its text. Pixels only, so that a picture of it can be made without a window.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/image.h"
#include "host/core/panel_config.h"

namespace core {

struct AreaMark {
  PanelRect box;      // in the picture's pixels
  uint32_t flags;     // gauge::mouse_flags: its colour
  std::string label;  // "65820 throttle 1 set, drag, hand"
};

struct TipMark {
  PanelRect box;  // the gauge's place in the picture
  std::string text;
};

Pixel area_colour(uint32_t flags);
std::string cursor_name(int cursor);  // "hand", "up arrow", "down arrow", "arrow"

// Draws the marks over `image`, the text at `scale` pixels a font pixel; returns where the
// labels went. The labels go beside their areas, or with a `column` (an x of the image), one
// under another from that x on, joined to their areas by lines.
std::vector<PanelRect> draw_areas(Image& image, std::span<const AreaMark> areas,
                                  std::span<const TipMark> tips, int scale = 1, int column = -1);

// A small fixed font: 5 x 7 pixels a character, 6 apart.
inline constexpr int kTextHeight = 7;
int text_width(std::string_view text, int scale = 1);
void draw_text(Image& image, int x, int y, std::string_view text, Pixel colour, int scale = 1);

}  // namespace core
