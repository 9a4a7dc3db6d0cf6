/*
 * Packs opaque pixels into an uncompressed Windows bitmap and reads such bytes back as a picture.
 * The encoder works out the header, palette and row sizes first and allocates one zero-filled
 * buffer, then fills it in at fixed offsets. Palette output goes through quantise, which supplies
 * both the 256 colours and the index for each pixel. Decoding checks the signature and leaves the
 * rest to core::decode_dib, turning its error into an exception.
 */
#include "artwork/bmp_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "artwork/quantise.h"
#include "host/core/dib.h"

namespace art {
namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

constexpr std::size_t kFileHeader = 14, kInfoHeader = 40, kPaletteBytes = 256 * 4;
constexpr std::size_t row_bytes(int width, int bits) {
  // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  return std::size_t(width * bits + 31) / 32 * 4;
}

}  // namespace

std::vector<std::uint8_t> encode_bmp(std::span<const Rgb> pixels, int width, int height,
                                     Depth depth) {
  if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * height)
    throw std::invalid_argument("bitmap size does not match its pixels");
  const bool palette = depth == Depth::Palette8;
  const int bits = palette ? 8 : 24;
  const std::size_t stride = row_bytes(width, bits);
  const std::size_t offset = kFileHeader + kInfoHeader + (palette ? kPaletteBytes : 0);
  std::vector<std::uint8_t> b(offset + stride * height, 0);

  put16(b, 0, 'B' | 'M' << 8);
  put32(b, 2, std::uint32_t(b.size()));
  put32(b, 10, std::uint32_t(offset));
  put32(b, 14, kInfoHeader);
  put32(b, 18, std::uint32_t(width));
  put32(b, 22, std::uint32_t(height));  // positive: rows bottom-up
  put16(b, 26, 1);                      // planes
  put16(b, 28, std::uint32_t(bits));
  put32(b, 30, 0);  // BI_RGB
  put32(b, 34, std::uint32_t(stride * height));
  put32(b, 46, palette ? 256 : 0);  // colours used

  // Row 0 of the input is the top row and lands last in the file, because a positive height means
  // bottom-up storage.
  auto row = [&](int y) { return b.data() + offset + stride * std::size_t(height - 1 - y); };
  if (palette) {
    const Indexed q = quantise(pixels);
    for (std::size_t i = 0; i < 256; ++i) {
      const Rgb c = q.palette[i];
      std::uint8_t* e = b.data() + kFileHeader + kInfoHeader + 4 * i;
      // The fourth byte of the entry stays zero from the buffer's initial fill.
      e[0] = c.b, e[1] = c.g, e[2] = c.r;
    }
    for (int y = 0; y < height; ++y)
      std::copy_n(q.pixels.begin() + std::ptrdiff_t(y) * width, width, row(y));
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const Rgb c = pixels[std::size_t(y) * width + x];
        std::uint8_t* p = row(y) + 3 * x;
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
      }
  }
  return b;
}

core::RgbImage decode_bmp(std::span<const std::uint8_t> file) {
  // The file header comes before the bitmap as a module's resources hold it.
  if (file.size() < kFileHeader || file[0] != 'B' || file[1] != 'M')
    throw std::invalid_argument("not a bitmap file");
  core::DibResult dib = core::decode_dib(file.subspan(kFileHeader));
  if (!dib) throw std::invalid_argument(dib.error);
  return std::move(dib.image);
}

}  // namespace art
