// Putting drawn gauges together: each scaled to its place and laid over what is below it.
#pragma once

#include <span>
#include <string>

#include "host/core/image.h"

namespace core {

// Lays `image`, resized to width x height, over `target` with its top-left at (x, y); straight
// alpha, source over destination. Parts outside the target are cut off.
void draw_over(Image& target, const Image& image, int x, int y, int width, int height);

// Lays `image`, at its own size, over `target` with its top-left at (x, y), only inside `clip`
// (a part of the target); the same pixels as draw_over. Opaque stretches are copied.
void draw_over(Image& target, const Image& image, int x, int y, const Area& clip);

// Pictures side by side in rows on one sheet, each under its label, on a dark ground; a picture
// wider than `max_width` is scaled down to it. The rows wrap at the wider of `sheet_width` and
// the widest picture.
struct SheetEntry {
  const Image* picture;
  std::string label;  // one line of UTF-8 text
};
Image contact_sheet(std::span<const SheetEntry> entries, int sheet_width = 1600,
                    int max_width = 1024);

}  // namespace core
