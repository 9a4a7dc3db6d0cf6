#include "host/core/compose.h"

#include <algorithm>

namespace core {

namespace {

uint32_t mix(uint32_t s, uint32_t d, uint32_t sa, uint32_t da_rest, uint32_t out_a) {
  // (s * sa + d * da * (255 - sa) / 255) / out_a, rounded, in 0..255
  return (s * sa * 255 + d * da_rest + out_a * 255 / 2) / (out_a * 255);
}

Pixel over(Pixel s, Pixel d) {
  uint32_t sa = alpha(s);
  if (sa == 255) return s;
  if (sa == 0) return d;
  uint32_t da_rest = alpha(d) * (255 - sa);  // destination weight, scaled by 255
  uint32_t out_a = sa + (da_rest + 127) / 255;
  return pack(mix(red(s), red(d), sa, da_rest, out_a), mix(green(s), green(d), sa, da_rest, out_a),
              mix(blue(s), blue(d), sa, da_rest, out_a), out_a);
}

}  // namespace

void draw_over(Image& target, const Image& image, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return;
  Image sized = (width == image.width && height == image.height) ? image : resize(image, width, height);
  for (int row = std::max(0, -y); row < height && y + row < target.height; ++row)
    for (int col = std::max(0, -x); col < width && x + col < target.width; ++col) {
      Pixel& d = target.at(x + col, y + row);
      d = over(sized.at(col, row), d);
    }
}

}  // namespace core
