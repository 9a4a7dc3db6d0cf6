// From a drawn cairo surface to opaque pixels and the transparent colour.
//
// A pixel less than half covered (alpha < kVisibleAlpha) becomes pure black, the transparent
// colour; a visible pixel takes its own colour, as if wholly covered (not composited over black,
// which would darken anti-aliased edges), and, if that is pure black, becomes (1, 1, 1).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "artwork/pixels.h"

namespace art {

inline constexpr std::uint8_t kVisibleAlpha = 128;

// The pixels of an ARGB32 surface, top row first, after the transparency rule.
std::vector<Rgb> flatten(cairo_surface_t* surface);

}  // namespace art
