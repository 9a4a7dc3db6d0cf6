// Integer pixel arithmetic shared by the compositor and the resizer. Two channels are worked on
// at once in the 0x00FF00FF lanes of a 32-bit word; everything is exact integer maths, so the
// same inputs give the same bytes on every run.
#pragma once

#include <cstdint>

#include "host/core/image.h"

namespace core {

constexpr uint32_t kLanes = 0x00FF00FF;

// x / 255 rounded, for x in 0..65025.
constexpr uint32_t div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// The same on both 16-bit lanes of a word (each lane 0..65025).
constexpr uint32_t div255_lanes(uint32_t x) {
  x += 0x00800080;
  return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

constexpr Pixel premultiply(Pixel p) {
  const uint32_t a = alpha(p);
  if (a == 255) return p;
  return div255_lanes((p & kLanes) * a) | div255_lanes((p >> 8 & 0xFF) * a) << 8 | a << 24;
}

constexpr Pixel unpremultiply(Pixel p) {
  const uint32_t a = alpha(p);
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  auto channel = [a](uint32_t c) {
    const uint32_t v = (c * 255 + a / 2) / a;
    return v > 255 ? 255u : v;
  };
  return pack(channel(red(p)), channel(green(p)), channel(blue(p)), a);
}

// a + (b - a) × w / 256 on premultiplied pixels, w in 0..256.
constexpr Pixel lerp(Pixel a, Pixel b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & kLanes) * v + (b & kLanes) * w + 0x00800080) >> 8) & kLanes;
  const uint32_t ag = ((a >> 8 & kLanes) * v + (b >> 8 & kLanes) * w + 0x00800080) & ~kLanes;
  return rb | ag;
}

// A premultiplied pixel `top` laid over a straight-alpha pixel `below`; straight result.
constexpr Pixel premultiplied_top_over(Pixel top, Pixel below) {
  const uint32_t sa = alpha(top);
  if (sa == 255) return top;
  if (sa == 0) return below;
  const uint32_t da = alpha(below);
  const uint32_t inv = 255 - sa;
  if (da == 255) {  // the common case: straight and premultiplied agree
    const uint32_t rb = div255_lanes((below & kLanes) * inv);
    const uint32_t g = div255((below >> 8 & 0xFF) * inv);
    return (top + (rb | g << 8)) | 0xFF000000u;
  }
  if (da == 0) return unpremultiply(top);
  const uint32_t keep = div255(da * inv);  // what is left of the destination's coverage
  auto channel = [&](int shift) {
    return (top >> shift & 0xFF) + div255((below >> shift & 0xFF) * keep);
  };
  return unpremultiply(pack(channel(0), channel(8), channel(16), sa + keep));
}

}  // namespace core
