// From a drawn cairo surface to the bytes of a Windows bitmap file.
//
// Pure black (0, 0, 0) is the transparent colour: a pixel less than half covered
// (alpha < kVisibleAlpha) becomes pure black; a visible pixel takes its own colour, as if wholly
// covered (not composited over black, which would darken anti-aliased edges), and, if that is
// pure black, becomes (1, 1, 1). The key colours survive every step exactly.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "artwork/artwork.h"

namespace art {

struct Rgb {
  std::uint8_t r, g, b;
  auto operator<=>(const Rgb&) const = default;
};

inline constexpr std::uint8_t kVisibleAlpha = 128;
inline constexpr Rgb kTransparent{0, 0, 0};
// Colours that masks and special artwork paint on purpose. Each keeps a palette entry of its own
// that only pixels of exactly that colour use.
inline constexpr Rgb kKeyColours[] = {{1, 1, 1}, {16, 16, 16}, {255, 0, 255}};

// The pixels of an ARGB32 surface, top row first, after the transparency rule.
std::vector<Rgb> flatten(cairo_surface_t* surface);

struct Indexed {
  std::array<Rgb, 256> palette{};    // entry 0 is pure black; unused entries are black too
  std::vector<std::uint8_t> pixels;  // one palette index per pixel
};

// A deterministic 256-colour palette: exact when the image has at most 255 visible colours;
// otherwise black and the key colours exactly, and for all other colours a median cut (weighted
// by pixel count, so flat fills keep their exact colour) refined by a few k-means passes. Black
// and the key colours are used by pixels of exactly that colour only.
Indexed quantise(std::span<const Rgb> pixels);

// A complete .bmp file (BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up rows padded to 4 bytes):
// 8-bit with a 256-entry palette, or 24-bit.
std::vector<std::uint8_t> encode_bmp(std::span<const Rgb> pixels, int width, int height,
                                     Depth depth);

// The pixels of a file written by encode_bmp, top row first (for previews and tests).
std::vector<Rgb> decode_bmp(std::span<const std::uint8_t> file, int& width, int& height);

// Draws one bitmap of a gauge and encodes it.
std::vector<std::uint8_t> render(const Bitmap& bitmap);

}  // namespace art
