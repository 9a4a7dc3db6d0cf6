// One bitmap of a gauge, drawn and encoded.
#pragma once

#include <cstdint>
#include <vector>

#include "artwork/artwork.h"

namespace art {

// Draws the bitmap on a fresh transparent surface of its size, applies the transparency rule and
// encodes it as a .bmp file. Throws if the drawing fails.
std::vector<std::uint8_t> render(const Bitmap& bitmap);

}  // namespace art
