/*
 * Turns the bytes of a bitmap into a top-down RGB picture or an error text. Header fields are read
 * first, then each check bounds what the next ones compute: the sides, the palette size, the bytes
 * needed. Rows are touched only once their whole extent is known to fit in the data, so the
 * copying loop has nothing left to test but palette indices.
 */
#include "host/core/dib.h"

#include <cstdlib>

namespace core {

namespace {

using std::to_string;

uint32_t u16_at(std::span<const uint8_t> d, size_t at) { return d[at] | d[at + 1] << 8; }
// The top byte is widened before its shift because a byte promoted to signed int could overflow
// when moved up by 24. The caller must have checked that at + 3 is inside the data.
uint32_t u32_at(std::span<const uint8_t> d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

DibResult fail(std::string error) { return {{}, std::move(error)}; }

}  // namespace

DibResult decode_dib(std::span<const uint8_t> data) {
  // 40 bytes cover every field read below, the last being colours_used at offsets 32 to 35.
  if (data.size() < 40)
    return fail("bitmap header is truncated: " + to_string(data.size()) +
                " bytes, at least 40 needed");
  // BITMAPINFOHEADER, also the start of the V4 (108 bytes) and V5 (124 bytes) headers.
  const uint32_t header = u32_at(data, 0);
  if (header != 40 && header != 108 && header != 124)
    return fail("unsupported bitmap header size " + to_string(header) +
                " (40, 108 or 124 expected)");
  if (data.size() < header)
    return fail("bitmap header is truncated: " + to_string(data.size()) + " of " +
                to_string(header) + " bytes");
  const int64_t width = int32_t(u32_at(data, 4));
  // Held in 64 bits so that negating the lowest 32-bit height cannot overflow.
  const int64_t height_field = int32_t(u32_at(data, 8));
  const uint32_t planes = u16_at(data, 12), bits = u16_at(data, 14);
  const uint32_t compression = u32_at(data, 16), colours_used = u32_at(data, 32);

  if (planes != 1) return fail("bitmap has " + to_string(planes) + " planes, 1 expected");
  if (bits != 8 && bits != 24)
    return fail("unsupported bit count " + to_string(bits) + " (8 and 24 are supported)");
  if (compression != 0)
    return fail("unsupported compression " + to_string(compression) +
                " (only uncompressed bitmaps)");
  const bool top_down = height_field < 0;
  const int64_t height = top_down ? -height_field : height_field;
  if (width < 1 || width > kMaxBitmapSide)
    return fail("bitmap width " + to_string(width) + " is outside 1 to " +
                to_string(kMaxBitmapSide));
  if (height < 1 || height > kMaxBitmapSide)
    return fail("bitmap height " + to_string(height_field) + " is outside 1 to " +
                to_string(kMaxBitmapSide) + " rows (negative for top-down)");

  // An 8-bit bitmap's palette; a 24-bit bitmap may carry an optional colour table, skipped.
  const uint64_t colours = bits == 8 && colours_used == 0 ? 256 : colours_used;
  if (colours > 256)
    return fail("colour table of " + to_string(colours) + " entries, at most 256 expected");
  // An 8-bit bitmap with colours_used 0 and a 40-byte header has its pixels at 40 + 256 * 4 =
  // 1064.
  const uint64_t pixels_at = header + colours * 4;
  if (pixels_at > data.size())
    return fail("colour table is truncated: " + to_string(colours) + " entries need " +
                to_string(pixels_at) + " bytes, the bitmap has " + to_string(data.size()));
  const uint64_t row_bytes = uint64_t(width) * (bits / 8);
  // Rounds up to a multiple of 4: 5 pixels at 24 bits take 15 bytes, stored as 16. With 3 such
  // rows from offset 40, needed is 40 + 32 + 15 = 87.
  const uint64_t stride = (row_bytes + 3) / 4 * 4;
  // The last row's padding is not needed to read it.
  const uint64_t needed = pixels_at + stride * uint64_t(height - 1) + row_bytes;
  if (needed > data.size())
    return fail("pixel data is truncated: " + to_string(width) + " x " + to_string(height) +
                " at " + to_string(bits) + " bits need " + to_string(needed) +
                " bytes, the bitmap has " + to_string(data.size()));

  const auto palette = data.subspan(header, colours * 4);
  RgbImage image(static_cast<int>(width), static_cast<int>(height));
  for (int y = 0; y < image.height; ++y) {
    // Bottom-up bitmaps store the last row first: of 3 rows, output row 0 comes from stored row 2.
    const size_t stored_row = top_down ? y : image.height - 1 - y;
    const uint8_t* row = data.data() + pixels_at + stored_row * stride;
    Rgb* out = &image.pixels[size_t(y) * image.width];
    if (bits == 24) {
      for (int x = 0; x < image.width; ++x, row += 3) out[x] = {row[2], row[1], row[0]};
      continue;
    }
    for (int x = 0; x < image.width; ++x) {
      const size_t index = row[x];
      // A palette may have fewer than 256 entries, so a byte can point past it. The partly filled
      // image is then dropped and the result carries only the error.
      if (index >= colours)
        return fail("pixel (" + to_string(x) + ", " + to_string(y) + ") uses palette entry " +
                    to_string(index) + " of a " + to_string(colours) + "-colour palette");
      const uint8_t* quad = &palette[index * 4];  // blue, green, red, reserved
      out[x] = {quad[2], quad[1], quad[0]};
    }
  }
  return {std::move(image), {}};
}

}  // namespace core
