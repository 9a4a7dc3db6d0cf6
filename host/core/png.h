// PNG output of drawn images (straight RGBA, 8 bits per channel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/image.h"

namespace core {

// Throws std::invalid_argument for an empty image.
std::vector<uint8_t> encode_png(const Image& image);
// A region of the image: width x height pixels from (x, y).
std::vector<uint8_t> encode_png(const Image& image, int x, int y, int width, int height);
// Throws InputError naming the file when it cannot be written: the user chose the place.
void write_png(const std::string& path, const Image& image);

}  // namespace core
