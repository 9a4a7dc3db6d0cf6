// The renderer's sampler: bilinear sampling of a picture's premultiplied pixels through the map
// of a turned element, a row of canvas pixels at a time (with SSE2 where the target has it).
#pragma once

#include <cstdint>

#include "host/core/render_rules.h"

namespace core {

// Bilinear sampling of a picture's premultiplied pixels through an inverse map, in fixed
// point: for canvas pixel (x, y) the taps are at S = S0 + x * Sx + y * Sy (and T likewise) in
// padded index space, stepped along each row by adding Sx and Tx. Each channel is blended
// across with 8-bit weights and rounded, then down, and rounded again.
class Sampler {
 public:
  Sampler(const Picture& pic, Light light, const Affine& a);

  // Narrows [lo, hi] to the x of row y with a tap on the drawn part of the picture (and all
  // taps inside the padded picture).
  void clip(int64_t y, int64_t& lo, int64_t& hi) const;

  // Narrows [lo, hi] to the x of row y whose samples are opaque for certain: all four taps
  // inside a picture without transparent pixels (empty for other pictures).
  void clip_opaque(int64_t y, int64_t& lo, int64_t& hi) const;

  // n samples of row y from x on, all inside the clipped range (so S and T are never
  // negative). True when all of them are opaque.
  bool sample(int64_t y, int64_t x, int n, Pixel* out) const;

 private:
  const Pixel* base_;
  int stride_;
  bool valid_ = false;
  int64_t s0_ = 0, t0_ = 0, sx_ = 0, sy_ = 0, tx_ = 0, ty_ = 0;
  int64_t s_min_ = 0, s_max_ = 0, t_min_ = 0, t_max_ = 0;
  bool opaque_ = false;              // the picture has no transparent pixel
  int64_t s_core_ = 0, t_core_ = 0;  // the largest S and T with both taps inside the picture
};

}  // namespace core
