/*
 * Encodes small patterned images as 8-bit and 24-bit BMP files and compares the bytes with a table
 * of expected layouts. The helpers find pixels from the header fields without decode_bmp, so an
 * error shared by encoder and decoder would still show. Only then is decode_bmp held against the
 * same pixels.
 */
#include "artwork/bmp_encoder.h"

#include <gtest/gtest.h>

namespace art {
namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Little-endian; the top byte is made unsigned first, since a shift by 24 could reach the sign
  // bit of an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

// Reads pixel (x, y), y counted from the top, straight from the file layout.
Rgb stored_pixel(const std::vector<std::uint8_t>& b, int x, int y) {
  const int w = int(u32(b, 18)), h = int(u32(b, 22)), bits = u16(b, 28);
  // Rows are padded to 4-byte units: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 gives
  // 12 bytes.
  const std::size_t stride = std::size_t(w * bits + 31) / 32 * 4;
  const std::uint8_t* row = b.data() + u32(b, 10) + stride * std::size_t(h - 1 - y);
  // An 8-bit pixel indexes the 4-byte palette entries that follow the 54 header bytes; both kinds
  // store blue first.
  const std::uint8_t* p = bits == 8 ? b.data() + 54 + 4 * row[x] : row + 3 * x;
  return {p[2], p[1], p[0]};
}

// An image whose pixels all differ from their neighbours and from the other rows.
std::vector<Rgb> pattern(int w, int h) {
  // Blue fixed at 99 keeps every pixel off black and the key colours, and the sizes used stay far
  // below 256 colours, so a palette can hold them exactly.
  std::vector<Rgb> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.push_back({std::uint8_t(10 + 40 * y), std::uint8_t(5 + 7 * x), 99});
  return px;
}

struct Layout {
  Depth depth;
  int width, height;
  int bits;
  std::uint32_t stride, offset, colours_used;
};

TEST(BmpEncoder, HeaderPaddingAndBottomUpRows) {
  // clang-format off
  const Layout cases[] = {
      {Depth::Palette8, 1, 3, 8, 4, 54 + 1024, 256},
      {Depth::Palette8, 5, 2, 8, 8, 54 + 1024, 256},
      {Depth::Palette8, 8, 4, 8, 8, 54 + 1024, 256},
      {Depth::Rgb24, 1, 3, 24, 4, 54, 0},
      {Depth::Rgb24, 2, 2, 24, 8, 54, 0},
      {Depth::Rgb24, 3, 4, 24, 12, 54, 0},
      {Depth::Rgb24, 4, 1, 24, 12, 54, 0},
  };
  // clang-format on
  for (const Layout& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.width << "x" << c.height);
    const std::vector<Rgb> px = pattern(c.width, c.height);
    const std::vector<std::uint8_t> b = encode_bmp(px, c.width, c.height, c.depth);
    const std::size_t image = std::size_t(c.stride) * c.height;
    // Fatal, because the checks below index b without bounds checks.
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
      // Start of stored row y; for 1 pixel of 24 bits the loop checks byte 3 of the 4-byte row.
      const std::size_t row_end = c.offset + std::size_t(c.stride) * y;
      for (std::size_t pad = std::size_t(c.width) * c.bits / 8; pad < c.stride; ++pad)
        EXPECT_EQ(b[row_end + pad], 0) << "padding of stored row " << y;
    }
    if (c.depth == Depth::Palette8) {
      EXPECT_EQ(u32(b, 54), 0u) << "palette entry 0 is pure black";
      for (std::size_t e = 54; e < c.offset; e += 4) EXPECT_EQ(b[e + 3], 0) << "RGBQUAD reserved";
    }
    const core::RgbImage read = decode_bmp(b);
    EXPECT_EQ(read.pixels, px);
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
  }
}

}  // namespace
}  // namespace art
