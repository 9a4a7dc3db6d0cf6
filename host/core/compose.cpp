/*
 * Lays straight-alpha pictures over one another and arranges labelled pictures on a sheet. The
 * sized draw_over resizes where it must and hands on to the clipped one, which cuts the picture to
 * the target and goes along each row in stretches, copying opaque pixels and blending the others.
 * contact_sheet first measures and places a cell for each entry, then makes the sheet and draws
 * into the cells in the same order.
 */
#include "host/core/compose.h"

#include "host/core/area_overlay.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace core {

namespace {

// Multiplying by 255 again matches the scale of da_rest, so the division is done once, at the end.
// White at alpha 128 over opaque black: (255*128*255 + 32512) / 65025 = 128. out_a must not be 0.
uint32_t mix(uint32_t s, uint32_t d, uint32_t sa, uint32_t da_rest, uint32_t out_a) {
  // (s * sa + d * da * (255 - sa) / 255) / out_a, rounded, in 0..255
  return (s * sa * 255 + d * da_rest + out_a * 255 / 2) / (out_a * 255);
}

// A straight-alpha pixel `top` laid over a straight-alpha pixel `below`.
Pixel straight_top_over(Pixel top, Pixel below) {
  uint32_t sa = alpha(top);
  if (sa == 255) return top;
  // Also keeps out_a above 0 for the divisions in mix.
  if (sa == 0) return below;
  uint32_t da_rest = alpha(below) * (255 - sa);  // destination weight, scaled by 255
  uint32_t out_a = sa + (da_rest + 127) / 255;
  return pack(mix(red(top), red(below), sa, da_rest, out_a),
              mix(green(top), green(below), sa, da_rest, out_a),
              mix(blue(top), blue(below), sa, da_rest, out_a), out_a);
}

// The end of the stretch of opaque pixels that starts at `from`, before `to`.
int opaque_end(const Pixel* p, int from, int to) {
  int x = from;
#ifdef __SSE2__
  // Tests four pixels at a time; the first four that are not all opaque end this loop, and the one
  // after it finds the exact pixel.
  const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
  for (; x + 4 <= to; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, opaque), opaque)) != 0xFFFF) break;
  }
#endif
  while (x < to && alpha(p[x]) == 255) ++x;
  return x;
}

}  // namespace

// The clip, the picture and the target are intersected first, so the loops need no bounds checks;
// with no overlap they do not run.
void draw_over(Image& target, const Image& image, int x, int y, const Area& clip) {
  const int x0 = std::max({clip.x0, x, 0});
  const int x1 = std::min({clip.x1, x + image.width, target.width});
  const int y0 = std::max({clip.y0, y, 0});
  const int y1 = std::min({clip.y1, y + image.height, target.height});
  const int n = x1 - x0;
  for (int ty = y0; ty < y1; ++ty) {
    const Pixel* src = &image.pixels[size_t(ty - y) * image.width + (x0 - x)];
    Pixel* dst = &target.pixels[size_t(ty) * target.width + x0];
    for (int i = 0; i < n;) {
      if (const int end = opaque_end(src, i, n); end > i) {
        // A plain copy, so image and target must not share pixels.
        std::memcpy(dst + i, src + i, size_t(end - i) * sizeof(Pixel));
        i = end;
        continue;
      }
      // Stops at the next opaque pixel, which returns to the copying branch; one of the two
      // branches moves i on each time.
      for (; i < n && alpha(src[i]) != 255; ++i)
        if (alpha(src[i]) != 0) dst[i] = straight_top_over(src[i], dst[i]);
    }
  }
}

void draw_over(Image& target, const Image& image, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return;
  if (width == image.width && height == image.height) {
    draw_over(target, image, x, y, Area{x, y, x + width, y + height});
    return;
  }
  draw_over(target, resize(image, width, height), x, y, Area{x, y, x + width, y + height});
}

Image contact_sheet(std::span<const SheetEntry> entries, int sheet_width, int max_width) {
  constexpr int kGap = 16, kTextScale = 2, kLabel = kTextHeight * kTextScale + 8;
  struct Cell {
    int x, y, width, height;
  };
  std::vector<Cell> cells;
  int widest = 0;
  for (const auto& e : entries) {
    int w = std::max(1, e.picture->width), h = std::max(1, e.picture->height);
    // The height is worked out before w is overwritten: 2048 x 1000 with a max_width of 1024
    // becomes 1024 x 500.
    if (w > max_width) h = std::max(1, int(int64_t(h) * max_width / w)), w = max_width;
    w = std::max(w, text_width(e.label, kTextScale));
    cells.push_back({0, 0, w, h});
    widest = std::max(widest, w);
  }
  // Leaves room for the widest cell and a gap on both sides, so each cell fits in a row.
  const int limit = std::max(sheet_width, widest + 2 * kGap);
  int x = kGap, y = kGap, row = 0, right = 0;
  for (auto& c : cells) {
    // The first cell of a row never wraps, which would leave an empty row.
    if (x > kGap && x + c.width + kGap > limit) x = kGap, y += row + kLabel + kGap, row = 0;
    c.x = x, c.y = y;
    x += c.width + kGap;
    right = std::max(right, x);
    row = std::max(row, c.height);
  }
  Image sheet(std::max(right, 1), y + row + kLabel + kGap, pack(24, 26, 30));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Image& p = *entries[i].picture;
    const Cell& c = cells[i];
    draw_text(sheet, c.x, c.y, entries[i].label, pack(230, 230, 230), kTextScale);
    if (p.width <= 0 || p.height <= 0) continue;
    // Worked out again because the cell may be wider than the picture, to hold its label; the
    // height must follow the same formula as the cell's.
    const int w = std::min(p.width, max_width);
    const int h =
        p.width > max_width ? std::max(1, int(int64_t(p.height) * max_width / p.width)) : p.height;
    if (w == p.width)
      draw_over(sheet, p, c.x, c.y + kLabel, Area{c.x, c.y + kLabel, c.x + w, c.y + kLabel + h});
    else
      draw_over(sheet, resize(p, w, h), c.x, c.y + kLabel,
                Area{c.x, c.y + kLabel, c.x + w, c.y + kLabel + h});
  }
  return sheet;
}

}  // namespace core
