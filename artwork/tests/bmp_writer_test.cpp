/*
 * Checks the way from a cairo drawing to a .bmp file in stages: file layout, transparency rule,
 * choice of palette and repeatable output. The layout test reads the bytes through its own small
 * helpers. The palette tests either give quantise a made-up pixel list or render a crowded drawing
 * and compare it with the same drawing flattened but not quantised. That crowded bitmap, kBusy,
 * also serves the repeatability test, so a change to it affects both.
 */
#include "artwork/bmp_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace art {
namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The low byte comes first; the cast on the last one keeps a value of 128 or more from shifting
  // into an int's sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

// Reads pixel (x, y), y counted from the top, straight from the file layout.
Rgb stored_pixel(const std::vector<std::uint8_t>& b, int x, int y) {
  const int w = int(u32(b, 18)), h = int(u32(b, 22)), bits = u16(b, 28);
  // Rounds the row up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, and (40 + 31) / 32 *
  // 4 gives 8 bytes.
  const std::size_t stride = std::size_t(w * bits + 31) / 32 * 4;
  // Rows are stored bottom-up, so in an image 3 high the top row, y = 0, is stored row 2.
  const std::uint8_t* row = b.data() + u32(b, 10) + stride * std::size_t(h - 1 - y);
  const std::uint8_t* p = bits == 8 ? b.data() + 54 + 4 * row[x] : row + 3 * x;
  return {p[2], p[1], p[0]};
}

// An image whose pixels all differ from their neighbours and from the other rows.
std::vector<Rgb> pattern(int w, int h) {
  // Red depends on y alone and green on x alone, so swapped, shifted or flipped rows and columns
  // show up as wrong colours.
  std::vector<Rgb> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.push_back({std::uint8_t(10 + 40 * y), std::uint8_t(5 + 7 * x), 99});
  return px;
}

// One image to encode and what its file must hold: stride in bytes with padding, offset of the
// first pixel byte, and the header's colour count. With a palette the offset grows by 256 entries
// of 4 bytes, 1024.
struct Layout {
  Depth depth;
  int width, height;
  int bits;
  std::uint32_t stride, offset, colours_used;
};

TEST(BmpWriter, HeaderPaddingAndBottomUpRows) {
  const Layout cases[] = {
      {Depth::Palette8, 1, 3, 8, 4, 54 + 1024, 256},
      {Depth::Palette8, 5, 2, 8, 8, 54 + 1024, 256},
      {Depth::Palette8, 8, 4, 8, 8, 54 + 1024, 256},
      {Depth::Rgb24, 1, 3, 24, 4, 54, 0},
      {Depth::Rgb24, 2, 2, 24, 8, 54, 0},
      {Depth::Rgb24, 3, 4, 24, 12, 54, 0},
      {Depth::Rgb24, 4, 1, 24, 12, 54, 0},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.width << "x" << c.height);
    const std::vector<Rgb> px = pattern(c.width, c.height);
    const std::vector<std::uint8_t> b = encode_bmp(px, c.width, c.height, c.depth);
    const std::size_t image = std::size_t(c.stride) * c.height;
    // A wrong size ends the test here, before the unchecked indexing below could run past the
    // vector.
    ASSERT_EQ(b.size(), c.offset + image);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(u32(b, 6), 0u);  // reserved
    EXPECT_EQ(u32(b, 10), c.offset);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), std::uint32_t(c.width));
    EXPECT_EQ(u32(b, 22), std::uint32_t(c.height));  // positive height: bottom-up
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), c.bits);
    EXPECT_EQ(u32(b, 30), 0u);  // BI_RGB
    EXPECT_EQ(u32(b, 34), image);
    EXPECT_EQ(u32(b, 38), 0u);
    EXPECT_EQ(u32(b, 42), 0u);
    EXPECT_EQ(u32(b, 46), c.colours_used);
    EXPECT_EQ(u32(b, 50), 0u);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(stored_pixel(b, x, y), px[std::size_t(y) * c.width + x]) << x << "," << y;
      // Padding is counted from this start of stored row y: 5 pixels of 8 bits leave bytes 5 to 7
      // of 8 to be zero.
      const std::size_t row_end = c.offset + std::size_t(c.stride) * y;
      for (std::size_t pad = std::size_t(c.width) * c.bits / 8; pad < c.stride; ++pad)
        EXPECT_EQ(b[row_end + pad], 0) << "padding of stored row " << y;
    }
    if (c.depth == Depth::Palette8) {
      EXPECT_EQ(u32(b, 54), 0u) << "palette entry 0 is pure black";
      for (std::size_t e = 54; e < c.offset; e += 4) EXPECT_EQ(b[e + 3], 0) << "RGBQUAD reserved";
    }
    int w = 0, h = 0;
    EXPECT_EQ(decode_bmp(b, w, h), px);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

TEST(BmpWriter, TransparencyRule) {
  struct Case {
    std::uint32_t argb;  // premultiplied, as cairo stores it
    Rgb expected;
  };
  // Alpha 0x7f is 127 and 0x80 is 128, so the second and third cases lie on either side of
  // kVisibleAlpha. In the fourth, red 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128.
  const Case cases[] = {
      {0x00000000, {0, 0, 0}},        // untouched
      {0x7f7f7f7f, {0, 0, 0}},        // white edge pixel less than half covered
      {0x80808080, {255, 255, 255}},  // half covered white: still white, not grey
      {0x80402010, {128, 64, 32}},
      {0xc0bc9a2d, {250, 205, 60}},  // an amber edge three quarters covered keeps its colour
      {0xff000000, {1, 1, 1}},  // visible black must not turn
                                // transparent
      {0x90000000, {1, 1, 1}},
      {0xff010101, {1, 1, 1}},
      {0xff0a141e, {10, 20, 30}},
      {0xffffffff, {255, 255, 255}},
  };
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::size(cases)), 1);
  // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards.
  // The image is one row high, so the stride plays no part in the writes.
  cairo_surface_flush(s);
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  for (std::size_t i = 0; i < std::size(cases); ++i) data[i] = cases[i].argb;
  cairo_surface_mark_dirty(s);
  const std::vector<Rgb> px = flatten(s);
  cairo_surface_destroy(s);
  ASSERT_EQ(px.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(px[i], cases[i].expected) << std::hex << cases[i].argb;
}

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
  // Black that grows from clear at the top to 0.8 opaque at row 64. Laid over the left-to-right
  // gradient, it makes colours vary in both directions.
  cairo_pattern_t* v = cairo_pattern_create_linear(0, 0, 0, 64);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.8);
  cairo_rectangle(cr, 0, 0, 96, 64);
  cairo_set_source(cr, v);
  cairo_fill(cr);
  cairo_pattern_destroy(v);
  // 6.3 is slightly more than a full turn of 2 pi, so the disc closes.
  cairo_arc(cr, 70, 40, 13.3, 0, 6.3);
  set(cr, colour::marking);
  cairo_fill(cr);
  text(cr, 30, 50, "T.O. 123", 11);
  // The fourth colour is opaque black, which flatten turns into (1, 1, 1); the fifth is an
  // ordinary flat colour.
  const Rgb keys[] = {kKeyColours[0], kKeyColours[1], kKeyColours[2], {0, 0, 0}, {90, 140, 60}};
  for (int i = 0; i < 5; ++i) {
    set(cr, rgb8(keys[i].r, keys[i].g, keys[i].b));
    // Whole-number edges give no partly covered pixels, so each patch is one exact colour. They
    // start at x = 4, 16, 28, 40 and 52, and the last is 40 wide, giving its colour 320 pixels of
    // weight.
    cairo_rectangle(cr, 4 + 12 * i, 4, i == 4 ? 40 : 8, 8);
    cairo_fill(cr);
  }
  // The clip cuts the amber disc to its lower half. With centre 64 and radius 8.5 it ends at 72.5,
  // which leaves rows 73 to 79 untouched.
  cairo_rectangle(cr, 0, 64, 96, 16);  // the bottom rows stay transparent but for a soft edge
  cairo_clip(cr);
  cairo_arc(cr, 48, 64, 8.5, 0, 6.3);
  set(cr, colour::amber);
  cairo_fill(cr);
}
constexpr Bitmap kBusy{
    .id = 0x100, .name = "busy", .width = 96, .height = 80, .draw = busy_drawing};

TEST(BmpWriter, PaletteKeepsKeyColoursBlackAndFlatColoursExact) {
  const std::vector<std::uint8_t> file = render(kBusy);
  int w = 0, h = 0;
  const std::vector<Rgb> shown = decode_bmp(file, w, h);
  ASSERT_EQ(w, 96);

  // The same drawing unquantised, as the reference.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 80);
  // Follows the same steps as render up to flatten, so any difference between exact and shown
  // comes from encoding and decoding.
  cairo_t* cr = cairo_create(s);
  prepare(cr);
  busy_drawing(cr);
  cairo_destroy(cr);
  const std::vector<Rgb> exact = flatten(s);
  cairo_surface_destroy(s);
  // Guards the test itself: with 255 visible colours or fewer, quantise would keep them all and
  // the median cut would go untested.
  ASSERT_GT(std::set<Rgb>(exact.begin(), exact.end()).size(), 1000u);

  auto patch = [&](int i) { return std::pair{4 + 12 * i, 4}; };
  // What flatten makes of the patches, at the positions busy_drawing uses. Painted black is
  // expected as (1, 1, 1), and only the first 8 columns of the wide last patch are compared.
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
    if (std::ranges::find(kKeyColours, b) != std::end(kKeyColours)) ASSERT_EQ(a, b) << i;
    // The error of a pixel is its largest channel difference; the limits below apply to the mean
    // over the whole image and to the single worst pixel.
    const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    error += d;
    worst = std::max(worst, d);
  }
  EXPECT_LE(double(error) / double(exact.size()), 3.0);
  EXPECT_LE(worst, 24);
  // The clipped strip has 96 * 16 = 1536 pixels and the half disc covers only about 113 of them,
  // so the bound of 768 leaves ample room.
  EXPECT_TRUE(std::ranges::count(exact, kTransparent) > 96 * 8) << "the transparent rows";
}

TEST(BmpWriter, KeyColoursAreUsedByThemselvesOnly) {
  // A gradient that needs every entry, and around each key colour its 26 nearest neighbours.
  std::vector<Rgb> px;
  // 64 * 64 = 4096 different colours, none of them a key colour, since blue is 128 throughout.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px.push_back({std::uint8_t(4 * x), std::uint8_t(4 * y), 128});
  for (Rgb k : kKeyColours)
    for (int dr = -1; dr <= 1; ++dr)
      for (int dg = -1; dg <= 1; ++dg)
        for (int db = -1; db <= 1; ++db) {
          // Clamping matters for (255, 0, 255), where a step outside the range repeats a colour
          // already in reach instead of wrapping round.
          const Rgb c{std::uint8_t(std::clamp(k.r + dr, 0, 255)),
                      std::uint8_t(std::clamp(k.g + dg, 0, 255)),
                      std::uint8_t(std::clamp(k.b + db, 0, 255))};
          // The neighbours of (1, 1, 1) include black, which would rightly map to entry 0 and fail
          // the check below that no pixel is transparent.
          if (c != kTransparent) px.push_back(c);
        }
  const Indexed q = quantise(px);
  auto is_key = [](Rgb c) { return std::ranges::find(kKeyColours, c) != std::end(kKeyColours); };
  for (std::size_t i = 0; i < px.size(); ++i) {
    const Rgb shown = q.palette[q.pixels[i]];
    ASSERT_NE(shown, kTransparent) << i;
    // Tests both directions: a neighbour must not be drawn onto a key colour, and a key colour
    // must not be lost to a neighbour.
    ASSERT_EQ(is_key(px[i]), is_key(shown))
        << int(px[i].r) << "," << int(px[i].g) << "," << int(px[i].b);
    if (is_key(px[i])) ASSERT_EQ(shown, px[i]);
  }
}

TEST(BmpWriter, FrequentFlatColoursStayExact) {
  // More flat colours than entries, each more frequent than the one before: the 64 most frequent
  // keep their exact colour.
  std::vector<Rgb> px;
  std::size_t most_frequent = 0;
  // Colour i fills 40 + i pixels, so the counts run from 40 to 339. The digits of i choose the
  // channels: i = 237 gives (180, 80, 165).
  for (int i = 0; i < 300; ++i) {
    // Remembers where colour 236 starts; the pixels from there on belong to the 64 most frequent
    // colours.
    if (i == 300 - 64) most_frequent = px.size();
    const Rgb c{std::uint8_t(5 + 25 * (i % 10)), std::uint8_t(5 + 25 * (i / 10 % 10)),
                std::uint8_t(5 + 80 * (i / 100))};
    px.insert(px.end(), 40 + i, c);
  }
  // No key colour occurs here, so 255 entries are left beside black for 300 colours and some must
  // share.
  const Indexed q = quantise(px);
  for (std::size_t i = most_frequent; i < px.size(); ++i)
    ASSERT_EQ(q.palette[q.pixels[i]], px[i]) << i;
}

TEST(BmpWriter, AtMost255ColoursStayExact) {
  std::vector<Rgb> px;
  // The largest exact case: 255 distinct visible colours plus black fill all 256 entries.
  for (int i = 0; i < 255; ++i) px.push_back({std::uint8_t(i), std::uint8_t(255 - i), 7});
  px.push_back(kTransparent);
  const Indexed q = quantise(px);
  EXPECT_EQ(q.palette[0], kTransparent);
  for (std::size_t i = 0; i < px.size(); ++i) {
    EXPECT_EQ(q.palette[q.pixels[i]], px[i]);
    // Index 0 must mean transparent and nothing else.
    EXPECT_EQ(q.pixels[i] == 0, px[i] == kTransparent);
  }
}

TEST(BmpWriter, SameBytesEveryTime) {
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
  // Both bitmaps are drawn once before either is repeated, so state left behind by one drawing
  // would show up in the other's second file.
  const std::vector<std::uint8_t> first = render(kBusy), text_first = render(kText);
  EXPECT_EQ(render(kBusy), first);
  EXPECT_EQ(render(kText), text_first);
  int w = 0, h = 0;
  const std::vector<Rgb> px = decode_bmp(text_first, w, h);
  // Two blank images would also be equal, so this makes sure that bright pixels were really drawn.
  EXPECT_GT(std::ranges::count_if(px, [](Rgb c) { return c.r > 200; }), 40) << "text was drawn";
}

}  // namespace
}  // namespace art
