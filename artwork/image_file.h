// Bitmaps from image files: a PNG (8-bit palette, grey or RGB, with or without alpha) or a BMP,
// turned into a bitmap file as the artwork renderer writes its own.
//
// Without alpha the image is taken as the simulator shows it: pure black is transparent. With
// alpha, a pixel less than half opaque (alpha < kVisibleAlpha) becomes pure black; a visible one
// keeps its colour, as the renderer's flatten does, or with `onto` is blended onto that colour,
// the colour the art will lie on, so that its anti-aliased edge fades into it instead of into
// black; visible pure black becomes (1, 1, 1). The result is quantised to 8 bits as the
// project's art is, or kept at 24 bits.
//
// A mask is made from the image's alpha alone: where the image is visible the mask is near-black
// (1, 1, 1), the sprite shows; elsewhere pure black, the sprite is hidden.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/artwork.h"
#include "artwork/pixels.h"

namespace art {

struct ImageOptions {
  bool mask = false;
  std::optional<Rgb> onto;  // the colour under the art's edges
  Depth depth = Depth::Palette8;
};

// One argument of gauge_images: ID=FILE[:mask][:onto=RRGGBB][:rgb24]. The id is decimal or 0x
// hexadecimal, 1 to 65535. Throws std::invalid_argument saying what is wrong.
struct ImageSpec {
  unsigned id = 0;
  std::filesystem::path file;
  ImageOptions options;
};
ImageSpec parse_image_spec(std::string_view argument);

// The image's pixels after the rules above, top row first, and a note for the author when the
// file looks painted on black but saved with an alpha channel opaque everywhere: its black
// then shows, as (1, 1, 1), instead of being transparent.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  std::string note;
};
// Throws std::invalid_argument for a file that is not a PNG or BMP, that does not decode, that
// is larger than a bitmap may be, or that has no alpha for a mask or for `onto`.
Picture convert_image(std::span<const std::uint8_t> file, const ImageOptions& options);

// The bitmap file of an image file's bytes: convert_image, then encode_bmp; the picture's note
// in `note` when one is given.
std::vector<std::uint8_t> image_bitmap(std::span<const std::uint8_t> file,
                                       const ImageOptions& options, std::string* note = nullptr);

}  // namespace art
