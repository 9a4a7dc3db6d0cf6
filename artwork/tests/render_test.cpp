/*
 * Tests the path from a drawing callback to the finished bitmap file. One test decodes the
 * rendered file and compares it pixel by pixel with the same drawing flattened without a palette;
 * the other renders two bitmaps twice and compares the bytes. Both use kBusy, whose drawing has
 * too many colours for a 256-entry palette.
 */
#include "artwork/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "artwork/bmp_encoder.h"
#include "artwork/flatten.h"

namespace art {
namespace {

// A drawing with far more than 256 colours (a two-way gradient, an anti-aliased disc, text) and
// pixel-aligned patches of the key colours, of pure painted black and of a flat colour.
void busy_drawing(cairo_t* cr) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 96, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.0, 0.1, 0.9);
  cairo_pattern_add_color_stop_rgb(g, 1, 1.0, 0.8, 0.0);
  cairo_rectangle(cr, 0, 0, 96, 64);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Black whose alpha grows from 0 to 0.8 darkens the first gradient towards the bottom, so colour
  // varies along both axes.
  cairo_pattern_t* v = cairo_pattern_create_linear(0, 0, 0, 64);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.8);
  cairo_rectangle(cr, 0, 0, 96, 64);
  cairo_set_source(cr, v);
  cairo_fill(cr);
  cairo_pattern_destroy(v);
  cairo_arc(cr, 70, 40, 13.3, 0, 6.3);
  set(cr, colour::marking);
  cairo_fill(cr);
  text(cr, 30, 50, "T.O. 123", 11);
  const Rgb keys[] = {kKeyColours[0], kKeyColours[1], kKeyColours[2], {0, 0, 0}, {90, 140, 60}};
  for (int i = 0; i < 5; ++i) {
    set(cr, rgb8(keys[i].r, keys[i].g, keys[i].b));
    // Whole-number edges keep the patches free of blended pixels. The last patch spans x 52 to 92;
    // the others are 8 wide with gaps of 4.
    cairo_rectangle(cr, 4 + 12 * i, 4, i == 4 ? 40 : 8, 8);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 64, 96, 16);  // the bottom rows stay transparent but for a soft edge
  // Without the clip the disc's upper half would paint over the gradient. Its centre is at y = 64
  // and its radius 8.5, so it ends at 72.5 and rows 73 to 79 stay empty.
  cairo_clip(cr);
  cairo_arc(cr, 48, 64, 8.5, 0, 6.3);
  set(cr, colour::amber);
  cairo_fill(cr);
}
constexpr Bitmap kBusy{
    .id = 0x100, .name = "busy", .width = 96, .height = 80, .draw = busy_drawing};

TEST(Render, PaletteKeepsKeyColoursBlackAndFlatColoursExact) {
  const std::vector<std::uint8_t> file = render(kBusy);
  const core::RgbImage picture = decode_bmp(file);
  ASSERT_EQ(picture.width, 96);
  const std::vector<Rgb>& shown = picture.pixels;

  // The same drawing unquantised, as the reference.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 80);
  cairo_t* cr = cairo_create(s);
  prepare(cr);
  busy_drawing(cr);
  cairo_destroy(cr);
  const std::vector<Rgb> exact = flatten(s);
  cairo_surface_destroy(s);
  std::set<std::uint32_t> colours;
  for (Rgb c : exact) colours.insert(core::pack(c.r, c.g, c.b));
  ASSERT_GT(colours.size(), 1000u);

  auto patch = [&](int i) { return std::pair{4 + 12 * i, 4}; };
  // Painted black is expected as {1, 1, 1}, since black itself marks transparent pixels.
  const Rgb in_patch[] = {kKeyColours[0], kKeyColours[1], kKeyColours[2], {1, 1, 1}, {90, 140, 60}};
  for (int i = 0; i < 5; ++i) {
    const auto [px, py] = patch(i);
    for (int y = py; y < py + 8; ++y)
      for (int x = px; x < px + 8; ++x) ASSERT_EQ(shown[y * 96 + x], in_patch[i]) << x << "," << y;
  }
  long error = 0;
  int worst = 0;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    const Rgb a = exact[i], b = shown[i];
    // Black only where nothing shows, and a key colour only where it was painted.
    ASSERT_EQ(a == kTransparent, b == kTransparent) << i;
    if (std::ranges::find(kKeyColours, b) != std::end(kKeyColours)) { ASSERT_EQ(a, b) << i; }
    // The largest channel difference counts: (100, 50, 20) shown as (97, 55, 20) gives 5.
    const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    error += d;
    worst = std::max(worst, d);
  }
  // Transparent pixels match exactly and add 0, yet they count in this mean.
  EXPECT_LE(double(error) / double(exact.size()), 3.0);
  EXPECT_LE(worst, 24);
  EXPECT_TRUE(std::ranges::count(exact, kTransparent) > 96 * 8) << "the transparent rows";
}

TEST(Render, SameBytesEveryTime) {
  constexpr Bitmap kText{.id = 0x1100,
                         .name = "text",
                         .width = 50,
                         .height = 30,
                         .depth = Depth::Rgb24,
                         .draw = [](cairo_t* cr) {
                           text(cr, 25, 10, "IDLE", 12, Font::SansBold);
                           text(cr, 25, 22, "FULL", 9, Font::Condensed, Align::Left);
                           screw(cr, 8, 22, 4);
                         }};
  // Both bitmaps are drawn once before either is repeated, so state that one drawing leaves behind
  // could show up in the other's second bytes.
  const std::vector<std::uint8_t> first = render(kBusy), text_first = render(kText);
  EXPECT_EQ(render(kBusy), first);
  EXPECT_EQ(render(kText), text_first);
  const std::vector<Rgb> px = decode_bmp(text_first).pixels;
  EXPECT_GT(std::ranges::count_if(px, [](Rgb c) { return c.r > 200; }), 40) << "text was drawn";
}

}  // namespace
}  // namespace art
