// A bitmap whose anti-aliased edges were flattened onto black: its edge pixels, next to the
// transparent pure black, are the colour inside them darkened by how little of them the art
// covered, which the panel shows as a dark halo around the art.
#pragma once

#include <cstddef>

#include "host/core/image.h"

namespace core {

struct DarkEdges {
  size_t edges = 0;      // visible pixels beside a transparent one, with a lit colour inside them
  size_t dark = 0;       // of those, darker copies of the colour inside them
  size_t shades = 0;     // the brightnesses of those, each counted once
  size_t commonest = 0;  // how many of those share the commonest colour
  size_t faint = 0;      // how many of those keep a fifth of the inside's brightness or less
  bool halo() const;
};

DarkEdges dark_edges(const RgbImage& image);

}  // namespace core
