/*
 * Builds small bitmaps in memory and checks that decode_dib returns their exact size and pixels,
 * or an error that names the fault. make_dib lays out header, colour table and padded rows from a
 * top-down description, and picture gives the image expected back. The malformed cases start from
 * one sound 8-bit bitmap and spoil a field, an index or the length, so each error can be traced to
 * its edit. Offsets in those edits depend on the layout make_dib writes, so the two must change
 * together.
 */
#include "host/core/dib.h"
#include "host/core/tests/le_bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace core {
namespace {

// A bitmap resource as a resource compiler stores it. `rows` are top-down: palette indices for
// 8 bits, R, G, B triples for 24 bits.
std::vector<uint8_t> make_dib(const std::vector<std::vector<uint8_t>>& rows, int bits,
                              bool top_down, const std::vector<Rgb>& palette = {},
                              uint32_t colours_used = 0, uint32_t header = 40) {
  // Width comes from the first row alone: 9 bytes at 24 bits are 9 / 3 = 3 pixels. There must be
  // at least one row, and all rows need the same length.
  const int width = int(rows[0].size()) / (bits / 8), height = int(rows.size());
  // The header starts as zeros, so every field not written below, compression among them, reads as
  // 0.
  std::vector<uint8_t> b(header);
  put32(b, 0, header);
  put32(b, 4, uint32_t(width));
  // A negative height marks rows stored from the top down.
  put32(b, 8, uint32_t(top_down ? -height : height));
  put16(b, 12, 1);
  put16(b, 14, uint32_t(bits));
  // The count is written as given and not taken from the palette, so a caller can make the two
  // disagree; 0 stands for the full 256 at 8 bits.
  put32(b, 32, colours_used);
  // Each entry takes four bytes, blue first and a zero last, so four colours fill 16 bytes and the
  // rows then start at 40 + 16 = 56.
  for (const Rgb c : palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
  for (int i = 0; i < height; ++i) {
    // A copy, because it is swapped and padded below. Bottom-up storage begins with the last row:
    // of two rows, i = 0 takes rows[1].
    std::vector<uint8_t> row = rows[top_down ? i : height - 1 - i];
    if (bits == 24)
      for (size_t x = 0; x < row.size(); x += 3) std::swap(row[x], row[x + 2]);  // stored B, G, R
    // Rows are rounded up to a multiple of 4 bytes: 3 become 4, 9 become 12, and 4 stay 4.
    row.resize((row.size() + 3) / 4 * 4, 0xEE);  // padding, whose contents do not matter
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// The pixels run row by row from the top and must number w * h, since they replace the
// constructor's buffer unchecked.
RgbImage picture(int w, int h, std::vector<Rgb> px) {
  RgbImage i(w, h);
  i.pixels = std::move(px);
  return i;
}

constexpr Rgb R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, K{0, 0, 0}, W{250, 251, 252};
// The order fixes the indices: 0 is K, 1 R, 2 G and 3 B, so a row {0, 3, 1} reads K, B, R.
const std::vector<Rgb> kPalette = {K, R, G, B};

struct ValidCase {
  const char* name;
  std::vector<uint8_t> dib;
  RgbImage expected;
};

TEST(Dib, DecodesPaletteAndTrueColourInBothRowOrders) {
  // 3 pixels wide: 8-bit rows carry 1 byte of padding, 24-bit rows 3 bytes.
  const auto p8 = picture(3, 2, {R, G, B, K, B, R});
  const std::vector<std::vector<uint8_t>> i8 = {{1, 2, 3}, {0, 3, 1}};
  const std::vector<std::vector<uint8_t>> i24 = {{255, 0, 0, 0, 255, 0, 0, 0, 255},
                                                 {250, 251, 252, 1, 1, 1, 9, 8, 7}};
  const auto p24 = picture(3, 2, {R, G, B, W, {1, 1, 1}, {9, 8, 7}});
  // Only the last of 256 entries is W, so index 255 decodes rightly only if a count of 0 is read
  // as the whole table.
  std::vector<Rgb> full(256, K);
  full[255] = W;
  std::vector<ValidCase> cases = {
      {"8-bit bottom-up", make_dib(i8, 8, false, kPalette, 4), p8},
      {"8-bit top-down", make_dib(i8, 8, true, kPalette, 4), p8},
      {"24-bit bottom-up", make_dib(i24, 24, false), p24},
      {"24-bit top-down", make_dib(i24, 24, true), p24},
      {"colours used 0 means 256", make_dib({{255, 0}}, 8, false, full, 0), picture(2, 1, {W, K})},
      {"V5 header", make_dib(i8, 8, false, kPalette, 4, 124), p8},
      {"24-bit with a colour table", make_dib(i24, 24, false, kPalette, 4), p24},
      {"4-byte rows without padding", make_dib({{1, 2, 3, 1}, {3, 3, 3, 0}}, 8, false, kPalette, 4),
       picture(4, 2, {R, G, B, R, B, B, B, K})},
  };
  // Stored bottom-up, the last row in memory is the picture's top one, and the byte cut off is its
  // single byte of padding.
  auto cut = make_dib(i8, 8, false, kPalette, 4);
  cut.resize(cut.size() - 1);  // the last row's padding is not needed to read it
  cases.push_back({"last row's padding missing", cut, p8});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DibResult r = decode_dib(c.dib);
    // Stops the test on a failed decode, as there would be no image to compare.
    ASSERT_TRUE(r) << r.error;
    // Size is compared apart from the pixels, whose flat list would be the same for 3 x 2 and 2 x
    // 3.
    EXPECT_EQ(r.image.width, c.expected.width);
    EXPECT_EQ(r.image.height, c.expected.height);
    EXPECT_EQ(r.image.pixels, c.expected.pixels);
  }
}

TEST(Dib, RejectsMalformedBitmapsWithAReason) {
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* name;
    // Edits work on 64 bytes: header to 40, colour table to 56, bottom row at 56 and top row at
    // 60. Byte 40 + 16 + 4 + 2 = 62 is therefore pixel (2, 0), counted from the top.
    Edit edit;
    const char* reason;
  };
  // clang-format off
  const Case cases[] = {
      {"no bytes", [](auto& b) { b.clear(); }, "header is truncated"},
      {"header cut short", [](auto& b) { b.resize(30); }, "header is truncated"},
      {"V5 header cut short", [](auto& b) { put32(b, 0, 124); b.resize(100); }, "header is truncated"},
      {"core header", [](auto& b) { put32(b, 0, 12); }, "header size 12"},
      {"two planes", [](auto& b) { put16(b, 12, 2); }, "planes"},
      {"4 bits", [](auto& b) { put16(b, 14, 4); }, "bit count 4"},
      {"32 bits", [](auto& b) { put16(b, 14, 32); }, "bit count 32"},
      {"run-length compressed", [](auto& b) { put32(b, 16, 1); }, "compression 1"},
      {"width 0", [](auto& b) { put32(b, 4, 0); }, "width 0"},
      {"negative width", [](auto& b) { put32(b, 4, uint32_t(-3)); }, "width -3"},
      {"height 0", [](auto& b) { put32(b, 8, 0); }, "height 0"},
      {"too wide", [](auto& b) { put32(b, 4, 9000); }, "width 9000"},
      {"too tall top-down", [](auto& b) { put32(b, 8, uint32_t(-9000)); }, "height -9000"},
      {"most negative height", [](auto& b) { put32(b, 8, uint32_t(INT_MIN)); }, "height"},
      {"palette of 300 colours", [](auto& b) { put32(b, 32, 300); }, "colour table of 300"},
      {"palette cut short", [](auto& b) { b.resize(40 + 10); }, "colour table is truncated"},
      {"palette of 256 implied", [](auto& b) { put32(b, 32, 0); }, "colour table is truncated"},
      {"pixel rows cut short", [](auto& b) { b.resize(b.size() - 2); }, "pixel data is truncated"},
      {"claims 8000 x 8000", [](auto& b) { put32(b, 4, 8000); put32(b, 8, 8000); },
       "pixel data is truncated"},
      {"index beyond the palette", [](auto& b) { b[40 + 16 + 4 + 2] = 9; },
       "pixel (2, 0) uses palette entry 9 of a 4-colour palette"},
      {"index just past the palette", [](auto& b) { b[40 + 16 + 4 + 1] = 4; },
       "pixel (1, 0) uses palette entry 4 of a 4-colour palette"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that no edit carries over into the next.
    auto dib = make_dib({{1, 2, 3}, {0, 3, 1}}, 8, false, kPalette, 4);
    c.edit(dib);
    const DibResult r = decode_dib(dib);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    // A refused bitmap leaves no partly decoded pixels behind, even when the fault is in a late
    // row.
    EXPECT_TRUE(r.image.pixels.empty());
  }
}

TEST(Dib, RejectsTruncatedTrueColourRows) {
  // Two pixels a row make 6 bytes, padded to 8, so the whole bitmap is 40 + 16 = 56 bytes. Cut to
  // 53, it lacks a colour byte as well as padding, and is refused where missing padding alone is
  // accepted.
  auto dib = make_dib({{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, 24, true);
  dib.resize(40 + 8 + 5);  // one full row, and 5 of the 6 bytes of the next
  const DibResult r = decode_dib(dib);
  EXPECT_NE(r.error.find("pixel data is truncated"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace core
