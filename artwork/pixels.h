// The colours of a bitmap on its way from a cairo surface to a file, and the colours that keep
// their meaning on the way: pure black is the transparent colour the host does not draw, and the
// key colours that masks and special artwork paint on purpose survive every step exactly.
#pragma once

#include "host/core/image.h"

namespace art {

// The workbench's own colour of a decoded bitmap.
using Rgb = core::Rgb;

inline constexpr Rgb kTransparent{0, 0, 0};
// Each keeps a palette entry of its own that only pixels of exactly that colour use.
inline constexpr Rgb kKeyColours[] = {{1, 1, 1}, {16, 16, 16}, {255, 0, 255}};

}  // namespace art
