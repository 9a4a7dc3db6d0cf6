#include "host/core/image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/core/pixel_ops.h"
#include "host/core/workers.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace core {

Image scale(const Image& image, int n) {
  n = std::max(n, 1);
  Image out(image.width * n, image.height * n);
  for (int y = 0; y < out.height; ++y) {
    const Pixel* src = &image.pixels[size_t(y / n) * image.width];
    Pixel* dst = &out.pixels[size_t(y) * out.width];
    for (int x = 0; x < out.width; ++x) dst[x] = src[x / n];
  }
  return out;
}

namespace {

constexpr int kWeightBits = 14;
using Filter = Resizer::Filter;

Filter make_filter(int src, int dst) {
  Filter f;
  const double ratio = double(src) / dst;
  std::vector<std::pair<int, double>> taps;
  for (int i = 0; i < dst; ++i) {
    taps.clear();
    if (dst < src) {
      // Box: every source pixel weighted by how much of it the output pixel covers.
      const double a = i * ratio, b = (i + 1) * ratio;
      for (int j = int(a); j < src && j < b; ++j) {
        const double cover = std::min(b, j + 1.0) - std::max(a, double(j));
        if (cover > 0) taps.emplace_back(j, cover);
      }
    } else {
      // Bilinear between the two source pixels whose centres enclose the output pixel's centre.
      const double c = (i + 0.5) * ratio - 0.5;
      const int j = int(std::floor(c));
      const double t = c - j;
      taps.emplace_back(std::clamp(j, 0, src - 1), 1 - t);
      taps.emplace_back(std::clamp(j + 1, 0, src - 1), t);
    }
    double total = 0;
    for (const auto& t : taps) total += t.second;
    uint32_t sum = 0;
    size_t largest = f.weight.size();
    for (const auto& [j, w] : taps) {
      const auto q = uint32_t(std::lround(w / total * (1 << kWeightBits)));
      if (f.weight.size() == largest || q > f.weight[largest]) largest = f.weight.size();
      f.index.push_back(j);
      f.weight.push_back(q);
      sum += q;
    }
    f.weight[largest] += (1u << kWeightBits) - sum;  // rounding leftovers go to the largest tap
    f.start.push_back(uint32_t(f.index.size()));
  }
  return f;
}

// The horizontal pass of one row: each output pixel's taps summed with their weights, per
// channel, rounded to 8.8 fixed point.
void across(const Pixel* src, const Filter& f, int x0, int x1, uint16_t* out) {
  int x = x0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(1 << 5), bias = _mm_set1_epi32(0x8000);
  for (; x + 2 <= x1; x += 2) {
    __m128i sums[2];
    for (int o = 0; o < 2; ++o) {
      // Two taps at once: their channels interleaved in 16-bit lanes, times their weights,
      // the pairs of products added by the multiply-add.
      __m128i acc = zero;
      uint32_t k = f.start[x + o];
      const uint32_t end = f.start[x + o + 1];
      for (; k + 2 <= end; k += 2) {
        const __m128i p = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(src[f.index[k]])),
                                            _mm_cvtsi32_si128(int(src[f.index[k + 1]])));
        const __m128i w = _mm_set1_epi32(int(f.weight[k] | f.weight[k + 1] << 16));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi8(p, zero), w));
      }
      if (k < end) {
        const __m128i p = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(src[f.index[k]])), zero);
        const __m128i w = _mm_set1_epi32(int(f.weight[k]));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi8(p, zero), w));
      }
      // (acc + 32) >> 6 is at most 65280: shifted into the signed range for the pack.
      sums[o] = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(acc, half), kWeightBits - 8), bias);
    }
    const __m128i packed =
        _mm_xor_si128(_mm_packs_epi32(sums[0], sums[1]), _mm_set1_epi16(-0x8000));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), packed);
  }
#endif
  for (; x < x1; ++x) {
    uint32_t acc[4] = {};
    for (uint32_t k = f.start[x]; k < f.start[x + 1]; ++k) {
      const Pixel p = src[f.index[k]];
      for (int c = 0; c < 4; ++c) acc[c] += (p >> (8 * c) & 0xFF) * f.weight[k];
    }
    for (int c = 0; c < 4; ++c) out[4 * x + c] = uint16_t((acc[c] + (1 << 5)) >> (kWeightBits - 8));
  }
}

// The vertical pass of one output row from the rows of the horizontal pass, unpremultiplied:
// its pixels [x0, x1) of `width`.
void down(const uint16_t* rows, const Filter& f, int y, int x0, int x1, int width, Pixel* out) {
  constexpr int shift = kWeightBits + 8;
  const uint32_t k0 = f.start[y], k1 = f.start[y + 1];
  const size_t lanes = size_t(width) * 4;
  int x = x0;
#ifdef __SSE2__
  const __m128i round = _mm_set1_epi32(1 << (shift - 1));
  for (; x + 2 <= x1; x += 2) {
    // Two pixels' eight channels, each product of a 16-bit value and a 16-bit weight whole
    // in 32 bits from its low and high halves.
    __m128i lo_acc = _mm_setzero_si128(), hi_acc = _mm_setzero_si128();
    for (uint32_t k = k0; k < k1; ++k) {
      const __m128i v = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(rows + size_t(f.index[k]) * lanes + 4 * x));
      const __m128i w = _mm_set1_epi16(int16_t(f.weight[k]));
      const __m128i lo = _mm_mullo_epi16(v, w), hi = _mm_mulhi_epu16(v, w);
      lo_acc = _mm_add_epi32(lo_acc, _mm_unpacklo_epi16(lo, hi));
      hi_acc = _mm_add_epi32(hi_acc, _mm_unpackhi_epi16(lo, hi));
    }
    lo_acc = _mm_srli_epi32(_mm_add_epi32(lo_acc, round), shift);
    hi_acc = _mm_srli_epi32(_mm_add_epi32(hi_acc, round), shift);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo_acc, hi_acc), _mm_setzero_si128());
    alignas(16) Pixel two[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(two), bytes);
    out[x] = unpremultiply(two[0]);
    out[x + 1] = unpremultiply(two[1]);
  }
#endif
  for (; x < x1; ++x) {
    uint32_t acc[4] = {};
    for (uint32_t k = k0; k < k1; ++k) {
      const uint16_t* p = rows + size_t(f.index[k]) * lanes + 4 * x;
      for (int c = 0; c < 4; ++c) acc[c] += p[c] * f.weight[k];
    }
    Pixel p = 0;
    for (int c = 0; c < 4; ++c) p |= ((acc[c] + (1u << (shift - 1))) >> shift) << (8 * c);
    out[x] = unpremultiply(p);
  }
}

// The outputs [o0, o1) with a tap in [s0, s1), and the taps [t0, t1) they read; empty when none.
struct Reach {
  int o0 = 0, o1 = 0, t0 = 0, t1 = 0;
};
Reach reach(const Filter& f, int outputs, int s0, int s1) {
  Reach r{outputs, 0, 1 << 30, 0};
  for (int i = 0; i < outputs; ++i) {
    int lo = 1 << 30, hi = -1;
    for (uint32_t k = f.start[i]; k < f.start[i + 1]; ++k)
      lo = std::min(lo, f.index[k]), hi = std::max(hi, f.index[k]);
    if (hi < s0 || lo >= s1) continue;
    r.o0 = std::min(r.o0, i), r.o1 = i + 1;
    r.t0 = std::min(r.t0, lo), r.t1 = std::max(r.t1, hi + 1);
  }
  return r;
}

}  // namespace

const Filter& Resizer::filter(int src, int dst) {
  auto [at, made] = filters_.try_emplace({src, dst});
  if (made) at->second = make_filter(src, dst);
  return at->second;
}

void Resizer::resize(const Image& image, int width, int height, Image& out) {
  if (width < 1 || height < 1) {
    out = Image();
    return;
  }
  out.width = width, out.height = height;
  if (image.width < 1 || image.height < 1) {
    out.pixels.assign(size_t(width) * height, 0);
    return;
  }
  out.pixels.resize(size_t(width) * height);
  resize_changed(image, {0, 0, image.width, image.height}, out);
}

Area Resizer::resize_changed(const Image& image, const Area& changed, Image& out) {
  const int width = out.width, height = out.height;
  if (width < 1 || height < 1 || image.width < 1 || image.height < 1) return {};
  if (filters_.size() > 16) filters_.clear();  // only sizes seen lately are kept
  const Filter& fx = filter(image.width, width);
  const Filter& fy = filter(image.height, height);
  const Reach rx = reach(fx, width, changed.x0, changed.x1);
  const Reach ry = reach(fy, height, changed.y0, changed.y1);
  if (rx.o0 >= rx.o1 || ry.o0 >= ry.o1) return {};

  // The source premultiplied where the outputs' taps reach; the horizontal pass into 8.8 fixed
  // point per channel for those outputs, then the vertical pass.
  pre_.resize(image.pixels.size());
  rows_.resize(size_t(width) * image.height * 4);
  // Large parts are done in bands of rows on the shared threads, a pass at a time.
  const int64_t pixels = int64_t(rx.o1 - rx.o0) * (ry.o1 - ry.o0);
  in_bands(ry.t0, ry.t1, pixels, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const size_t row = size_t(y) * image.width;
      std::transform(&image.pixels[row + rx.t0], &image.pixels[row + rx.t1], &pre_[row + rx.t0],
                     premultiply);
      across(&pre_[row], fx, rx.o0, rx.o1, &rows_[size_t(y) * width * 4]);
    }
  });
  in_bands(ry.o0, ry.o1, pixels, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      down(rows_.data(), fy, y, rx.o0, rx.o1, width, &out.pixels[size_t(y) * width]);
  });
  return {rx.o0, ry.o0, rx.o1, ry.o1};
}

Area changed_area(const Image& before, const Image& after) {
  if (before.width != after.width || before.height != after.height)
    return {0, 0, after.width, after.height};
  const int w = after.width;
  Area a{w, after.height, 0, 0};
  for (int y = 0; y < after.height; ++y) {
    const Pixel* p = &before.pixels[size_t(y) * w];
    const Pixel* q = &after.pixels[size_t(y) * w];
    if (std::memcmp(p, q, size_t(w) * sizeof(Pixel)) == 0) continue;
    int x0 = 0, x1 = w;
    while (p[x0] == q[x0]) ++x0;
    while (p[x1 - 1] == q[x1 - 1]) --x1;
    a.x0 = std::min(a.x0, x0), a.x1 = std::max(a.x1, x1);
    a.y0 = std::min(a.y0, y), a.y1 = y + 1;
  }
  return a.empty() ? Area{} : a;
}

Image resize(const Image& image, int width, int height) {
  Image out;
  Resizer().resize(image, width, height, out);
  return out;
}

}  // namespace core
