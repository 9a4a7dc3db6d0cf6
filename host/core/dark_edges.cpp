#include "host/core/dark_edges.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace core {

namespace {

constexpr Rgb kTransparent{0, 0, 0};

int brightness(Rgb c) { return std::max({c.r, c.g, c.b}); }
int key(Rgb c) { return c.r << 16 | c.g << 8 | c.b; }

}  // namespace

// Art flattened onto black keeps the pixels its edge barely covers, each the colour inside it
// darkened by its coverage: a good part of the edge is darkened, at several shades (a small
// round lamp, symmetric, has only three or four), none of them most of the edge, some of them
// nearly black. A dark outline drawn on purpose is one colour
// along the edge, and art flattened as the renderer does it keeps no pixel less than half
// covered.
bool DarkEdges::halo() const {
  return dark >= 8 && dark * 4 >= edges && shades >= 3 && commonest * 2 <= dark && faint >= 4;
}

DarkEdges dark_edges(const RgbImage& image) {
  DarkEdges out;
  std::map<int, size_t> colours;  // of the darkened edge pixels, with their counts
  auto inside_image = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
  };
  auto visible = [&](int x, int y) { return inside_image(x, y) && image.at(x, y) != kTransparent; };
  constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (!visible(x, y)) continue;
      // The first side on which the pixel borders transparency.
      for (const auto& d : kSteps) {
        if (!inside_image(x + d[0], y + d[1]) || visible(x + d[0], y + d[1])) continue;
        // The colour inside: the pixel behind it, where the art is flat, as the pixel behind
        // that shows. Art shaded darker towards its rim has no flat inside at its edge.
        if (!visible(x - d[0], y - d[1]) || !visible(x - 2 * d[0], y - 2 * d[1])) break;
        const Rgb inside = image.at(x - d[0], y - d[1]);
        if (10 * brightness(inside) < 9 * brightness(image.at(x - 2 * d[0], y - 2 * d[1]))) break;
        if (brightness(inside) < 80) break;  // dark art has no halo to show
        ++out.edges;
        const Rgb edge = image.at(x, y);
        const double k = double(brightness(edge)) / brightness(inside);
        auto darkened = [k](int e, int i) { return std::fabs(e - k * i) <= 6 + 0.05 * i; };
        if (k <= 0.6 && darkened(edge.r, inside.r) && darkened(edge.g, inside.g) &&
            darkened(edge.b, inside.b)) {
          ++colours[key(edge)];
          out.faint += k <= 0.2;
        }
        break;
      }
    }
  std::map<int, bool> levels;
  for (const auto& [c, n] : colours) {
    out.dark += n;
    out.commonest = std::max(out.commonest, n);
    levels[std::max({c >> 16, (c >> 8) & 0xff, c & 0xff})] = true;
  }
  out.shades = levels.size();
  return out;
}

}  // namespace core
