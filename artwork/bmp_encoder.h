// The bytes of a Windows bitmap file, and the same bytes read back as the workbench reads them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "artwork/artwork.h"
#include "artwork/pixels.h"
#include "host/core/image.h"

namespace art {

// A complete .bmp file (BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up rows padded to 4 bytes):
// 8-bit with a 256-entry palette (quantised), or 24-bit.
std::vector<std::uint8_t> encode_bmp(std::span<const Rgb> pixels, int width, int height,
                                     Depth depth);

// A .bmp file's picture, decoded by the workbench's own bitmap decoder (for previews and tests).
// Throws std::invalid_argument for a file the workbench cannot read.
core::RgbImage decode_bmp(std::span<const std::uint8_t> file);

}  // namespace art
