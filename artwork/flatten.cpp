#include "artwork/flatten.h"

#include <algorithm>
#include <stdexcept>

namespace art {

std::vector<Rgb> flatten(cairo_surface_t* surface) {
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    throw std::invalid_argument("flatten needs an ARGB32 surface");
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<Rgb> out;
  out.reserve(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = row[x], alpha = v >> 24;
      if (alpha < kVisibleAlpha) {
        out.push_back(kTransparent);
        continue;
      }
      // Cairo stores colour premultiplied by alpha, that is composited over black; divided
      // back out, a partly covered edge pixel keeps the colour of what covers it instead of
      // turning darker towards the transparent black around it.
      const Rgb pre{std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
      auto straight = [alpha](std::uint8_t c) {
        return std::uint8_t(std::min<std::uint32_t>(255, (c * 255u + alpha / 2) / alpha));
      };
      const Rgb c{straight(pre.r), straight(pre.g), straight(pre.b)};
      out.push_back(c == kTransparent ? Rgb{1, 1, 1} : c);
    }
  }
  return out;
}

}  // namespace art
