// Decoding of device-independent bitmaps as a module's RT_BITMAP resources hold them: a
// BITMAPINFOHEADER (or its longer V4/V5 forms), the palette of an 8-bit bitmap, then the pixel
// rows padded to 4 bytes, bottom-up for a positive height and top-down for a negative one.
// Uncompressed 8-bit palette and 24-bit bitmaps are supported.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/core/image.h"

namespace core {

inline constexpr int kMaxBitmapSide = 8192;

struct DibResult {
  RgbImage image;     // the picture, rows top-down; empty on error
  std::string error;  // what is wrong with the bitmap; empty on success
  explicit operator bool() const { return error.empty(); }
};

// Never reads outside `data`; every malformed bitmap gives an error that says what is wrong
// (the caller adds which module, element and resource it came from).
DibResult decode_dib(std::span<const uint8_t> data);

}  // namespace core
