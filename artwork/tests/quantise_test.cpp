/*
 * Checks quantise() on three kinds of picture: more colours than the palette can hold, many flat
 * colours of differing frequency, and few enough colours to keep them all. Each test looks every
 * checked pixel up through the returned palette and compares it with the input at the same index.
 */
#include "artwork/quantise.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace art {
namespace {

TEST(Quantise, KeyColoursAreUsedByThemselvesOnly) {
  // A gradient that needs every entry, and around each key colour its 26 nearest neighbours.
  std::vector<Rgb> px;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px.push_back({std::uint8_t(4 * x), std::uint8_t(4 * y), 128});
  for (Rgb k : kKeyColours)
    for (int dr = -1; dr <= 1; ++dr)
      for (int dg = -1; dg <= 1; ++dg)
        for (int db = -1; db <= 1; ++db) {
          const Rgb c{std::uint8_t(std::clamp(k.r + dr, 0, 255)),
                      std::uint8_t(std::clamp(k.g + dg, 0, 255)),
                      std::uint8_t(std::clamp(k.b + db, 0, 255))};
          // Clamping can land a neighbour on kTransparent, which would fail the opaque check
          // below, so it is left out.
          if (c != kTransparent) px.push_back(c);
        }
  const Indexed q = quantise(px);
  auto is_key = [](Rgb c) { return std::ranges::find(kKeyColours, c) != std::end(kKeyColours); };
  for (std::size_t i = 0; i < px.size(); ++i) {
    const Rgb shown = q.palette[q.pixels[i]];
    ASSERT_NE(shown, kTransparent) << i;
    ASSERT_EQ(is_key(px[i]), is_key(shown))
        << int(px[i].r) << "," << int(px[i].g) << "," << int(px[i].b);
    if (is_key(px[i])) { ASSERT_EQ(shown, px[i]); }
  }
}

TEST(Quantise, FrequentFlatColoursStayExact) {
  // More flat colours than entries, each more frequent than the one before: the 64 most frequent
  // keep their exact colour.
  std::vector<Rgb> px;
  std::size_t most_frequent = 0;
  for (int i = 0; i < 300; ++i) {
    // Colour 236 starts the last 64, with 276 to 339 pixels each; everything from this index on
    // must be exact.
    if (i == 300 - 64) most_frequent = px.size();
    const Rgb c{std::uint8_t(5 + 25 * (i % 10)), std::uint8_t(5 + 25 * (i / 10 % 10)),
                std::uint8_t(5 + 80 * (i / 100))};
    px.insert(px.end(), 40 + i, c);
  }
  const Indexed q = quantise(px);
  for (std::size_t i = most_frequent; i < px.size(); ++i)
    ASSERT_EQ(q.palette[q.pixels[i]], px[i]) << i;
}

TEST(Quantise, AtMost255ColoursStayExact) {
  std::vector<Rgb> px;
  for (int i = 0; i < 255; ++i) px.push_back({std::uint8_t(i), std::uint8_t(255 - i), 7});
  px.push_back(kTransparent);
  const Indexed q = quantise(px);
  EXPECT_EQ(q.palette[0], kTransparent);
  for (std::size_t i = 0; i < px.size(); ++i) {
    EXPECT_EQ(q.palette[q.pixels[i]], px[i]);
    // Index 0 belongs to transparent pixels alone, so 255 colours plus kTransparent fill 256
    // entries.
    EXPECT_EQ(q.pixels[i] == 0, px[i] == kTransparent);
  }
}

}  // namespace
}  // namespace art
