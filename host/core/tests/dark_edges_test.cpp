// Edges flattened onto black, told from art flattened as the renderer does it and from dark
// outlines drawn on purpose.
#include "host/core/dark_edges.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A disc of `colour` on transparency, its edge pixels as the way of flattening makes them from
// their coverage (8 x 8 samples a pixel).
enum class Flattened { OntoBlack, AsTheRendererDoes, WithAnOutline };

core::RgbImage disc(core::Rgb colour, Flattened how, double radius = 14) {
  const int size = 2 * int(radius) + 8;
  core::RgbImage image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int in = 0, ring = 0;
      for (int sy = 0; sy < 8; ++sy)
        for (int sx = 0; sx < 8; ++sx) {
          const double r =
              std::hypot(x + (sx + 0.5) / 8 - size / 2.0, y + (sy + 0.5) / 8 - size / 2.0);
          in += r < radius;
          ring += r < radius && r >= radius - 1.5;
        }
      const double coverage = in / 64.0;
      if (coverage == 0) continue;
      auto times = [](core::Rgb c, double k) {
        return core::Rgb{uint8_t(std::lround(c.r * k)), uint8_t(std::lround(c.g * k)),
                         uint8_t(std::lround(c.b * k))};
      };
      core::Rgb c = colour;
      if (how == Flattened::OntoBlack) c = times(colour, coverage);
      if (how != Flattened::OntoBlack && coverage < 0.5) continue;
      if (how == Flattened::WithAnOutline && ring * 2 >= in) c = {30, 31, 33};
      image.at(x, y) = c == core::Rgb{0, 0, 0} ? core::Rgb{1, 1, 1} : c;
    }
  return image;
}

TEST(DarkEdges, EdgesFlattenedOntoBlackAreAHalo) {
  // From a lamp's size, whose symmetric edge has few shades, to a dial's.
  for (double radius : {7, 9, 10, 11, 12, 13, 14, 20})
    for (core::Rgb colour :
         {core::Rgb{238, 238, 232}, core::Rgb{255, 170, 20}, core::Rgb{90, 200, 90}}) {
      const core::DarkEdges onto_black =
          core::dark_edges(disc(colour, Flattened::OntoBlack, radius));
      EXPECT_TRUE(onto_black.halo())
          << "radius " << radius << ", " << int(colour.r) << ": " << onto_black.dark << " of "
          << onto_black.edges << ", " << onto_black.shades << " shades, " << onto_black.faint
          << " faint";
      EXPECT_FALSE(core::dark_edges(disc(colour, Flattened::AsTheRendererDoes, radius)).halo());
      EXPECT_FALSE(core::dark_edges(disc(colour, Flattened::WithAnOutline, radius)).halo());
    }
  // Dark art shows no halo; nor does a picture without transparency.
  EXPECT_FALSE(core::dark_edges(disc({60, 60, 70}, Flattened::OntoBlack)).halo());
  EXPECT_FALSE(core::dark_edges(core::RgbImage(20, 20, {200, 200, 200})).halo());
}

}  // namespace
