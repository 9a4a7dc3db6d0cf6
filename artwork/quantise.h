// The 256-colour palette of an 8-bit bitmap.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "artwork/pixels.h"

namespace art {

struct Indexed {
  std::array<Rgb, 256> palette{};    // entry 0 is pure black; unused entries are black too
  std::vector<std::uint8_t> pixels;  // one palette index per pixel
};

// A deterministic 256-colour palette: exact when the image has at most 255 visible colours;
// otherwise black and the key colours exactly, and for all other colours a median cut (weighted
// by pixel count, so flat fills keep their exact colour) refined by a few k-means passes. Black
// and the key colours are used by pixels of exactly that colour only.
Indexed quantise(std::span<const Rgb> pixels);

}  // namespace art
