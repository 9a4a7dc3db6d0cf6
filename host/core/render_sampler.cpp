#include "host/core/render_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace core {

namespace {

// Fixed point with 16 fractional bits for sampling positions.
constexpr int kFrac = 16;
constexpr double kOne = 1 << kFrac;

int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Narrows [lo, hi] to the x for which lo_v <= c + x * d <= hi_v.
void clip_linear(int64_t c, int64_t d, int64_t lo_v, int64_t hi_v, int64_t& lo, int64_t& hi) {
  if (d == 0) {
    if (c < lo_v || c > hi_v) hi = lo - 1;
  } else if (d > 0) {
    lo = std::max(lo, ceil_div(lo_v - c, d));
    hi = std::min(hi, floor_div(hi_v - c, d));
  } else {
    lo = std::max(lo, ceil_div(hi_v - c, d));
    hi = std::min(hi, floor_div(lo_v - c, d));
  }
}

#ifdef __SSE2__
// (a * (256 - w) + b * w + 128) >> 8 on 16-bit lanes, w in 0..255, with one multiply: it is
// a + floor(((b - a) * w + 128) / 256), and as the result lies in 0..255 only the low byte of
// that quotient matters, which the low 16 bits of the product give whatever its sign.
__m128i blend(__m128i a, __m128i b, __m128i w) {
  const __m128i d = _mm_mullo_epi16(_mm_sub_epi16(b, a), w);
  const __m128i q = _mm_srli_epi16(_mm_add_epi16(d, _mm_set1_epi16(128)), 8);
  return _mm_and_si128(_mm_add_epi16(a, q), _mm_set1_epi16(0xFF));
}

// Samples a and b (pointers to their upper left taps) in 16-bit lanes, a's four channels
// then b's: the upper taps of both blended across, the lower ones likewise, then the two
// results blended down. `wx` and `wy` hold a's weights in the low four lanes, b's in the high.
__m128i pair(const Pixel* a, const Pixel* b, int stride, __m128i wx, __m128i wy) {
  auto taps = [](const Pixel* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
  // Each row's taps as a left, b left, a right, b right; then lefts and rights widened.
  const __m128i upper = _mm_unpacklo_epi32(taps(a), taps(b));
  const __m128i lower = _mm_unpacklo_epi32(taps(a + stride), taps(b + stride));
  const __m128i zero = _mm_setzero_si128();
  auto across = [&](__m128i q) {
    return blend(_mm_unpacklo_epi8(q, zero), _mm_unpackhi_epi8(q, zero), wx);
  };
  return blend(across(upper), across(lower), wy);
}

// Four samples: their upper left taps at base + at[0..3], their positions' fractions in the
// lanes of `s` and `t`, as four pixels.
__m128i four(const Pixel* base, int stride, const int32_t (&at)[4], __m128i s, __m128i t) {
  // The 8-bit fractions in both 16-bit halves of their lane, then each spread over four
  // lanes (shifts rather than shuffles, which are the scarcer here).
  auto fraction = [](__m128i v) {
    const __m128i f = _mm_and_si128(_mm_srli_epi32(v, kFrac - 8), _mm_set1_epi32(0xFF));
    return _mm_or_si128(f, _mm_slli_epi32(f, 16));
  };
  const __m128i fx = fraction(s), fy = fraction(t);
  constexpr int k01 = _MM_SHUFFLE(1, 1, 0, 0), k23 = _MM_SHUFFLE(3, 3, 2, 2);
  const __m128i v01 = pair(base + at[0], base + at[1], stride, _mm_shuffle_epi32(fx, k01),
                           _mm_shuffle_epi32(fy, k01));
  const __m128i v23 = pair(base + at[2], base + at[3], stride, _mm_shuffle_epi32(fx, k23),
                           _mm_shuffle_epi32(fy, k23));
  return _mm_packus_epi16(v01, v23);
}

bool sample_sse2(const Pixel* base, int stride, int32_t s, int32_t t, int32_t ds, int32_t dt, int n,
                 Pixel* out) {
  // The taps' indices are worked out in scalar registers, beside the vector work (a vector
  // multiply through memory delayed every load of the taps).
  auto index = [stride](int32_t s, int32_t t) { return (t >> kFrac) * stride + (s >> kFrac); };
  __m128i vs = _mm_setr_epi32(s, s + ds, s + 2 * ds, s + 3 * ds);
  __m128i vt = _mm_setr_epi32(t, t + dt, t + 2 * dt, t + 3 * dt);
  const __m128i step_s = _mm_set1_epi32(4 * ds), step_t = _mm_set1_epi32(4 * dt);
  __m128i all = _mm_set1_epi32(-1);  // the AND of every result, for the opacity test
  int i = 0;
  for (; i + 4 <= n; i += 4, vs = _mm_add_epi32(vs, step_s), vt = _mm_add_epi32(vt, step_t)) {
    const int32_t at[4] = {index(s, t), index(s + ds, t + dt), index(s + 2 * ds, t + 2 * dt),
                           index(s + 3 * ds, t + 3 * dt)};
    s += 4 * ds, t += 4 * dt;
    const __m128i px = four(base, stride, at, vs, vt);
    all = _mm_and_si128(all, px);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), px);
  }
  if (const int rest = n - i) {
    // The last one to three samples, the spare lanes repeating the last of them.
    const int32_t k1 = std::min(1, rest - 1), k2 = std::min(2, rest - 1);
    const int32_t at[4] = {index(s, t), index(s + k1 * ds, t + k1 * dt),
                           index(s + k2 * ds, t + k2 * dt), index(s + k2 * ds, t + k2 * dt)};
    const __m128i px =
        four(base, stride, at, _mm_setr_epi32(s, s + k1 * ds, s + k2 * ds, s + k2 * ds),
             _mm_setr_epi32(t, t + k1 * dt, t + k2 * dt, t + k2 * dt));
    all = _mm_and_si128(all, px);
    alignas(16) Pixel last[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), px);
    std::memcpy(out + i, last, size_t(rest) * sizeof(Pixel));
  }
  // All opaque when the AND of the four lanes has alpha 255.
  all = _mm_and_si128(all, _mm_srli_si128(all, 8));
  all = _mm_and_si128(all, _mm_srli_si128(all, 4));
  return uint32_t(_mm_cvtsi128_si32(all)) >= 0xFF000000u;
}
#else
// The same arithmetic on a pixel's channels widened to the 16-bit lanes of a 64-bit word.
bool sample_scalar(const Pixel* base, int stride, int32_t s, int32_t t, int32_t ds, int32_t dt,
                   int n, Pixel* out) {
  constexpr uint64_t lanes = 0x00FF00FF00FF00FFull, half = 0x0080008000800080ull;
  auto wide = [](Pixel p) { return (p | uint64_t(p) << 24) & lanes; };
  auto blend = [](uint64_t a, uint64_t b, uint64_t w) {
    return ((a * (256 - w) + b * w + half) >> 8) & lanes;
  };
  Pixel all = 0xFFFFFFFFu;
  for (int i = 0; i < n; ++i, s += ds, t += dt) {
    const Pixel* p = base + (t >> kFrac) * stride + (s >> kFrac);
    const uint64_t fx = (s >> (kFrac - 8)) & 0xFF, fy = (t >> (kFrac - 8)) & 0xFF;
    const uint64_t v = blend(blend(wide(p[0]), wide(p[1]), fx),
                             blend(wide(p[stride]), wide(p[stride + 1]), fx), fy);
    all &= out[i] = uint32_t(v) | uint32_t(v >> 24);
  }
  return all >= 0xFF000000u;
}
#endif

}  // namespace

Sampler::Sampler(const Picture& pic, Light light, const Affine& a)
    : base_(pic.padded(light)), stride_(pic.stride()) {
  // The bounding box of the picture's drawn pixels: samples without a tap in it are
  // transparent and need no work.
  int x0 = pic.width(), x1 = 0, y0 = pic.height(), y1 = 0;
  opaque_ = true;
  for (int y = 0; y < pic.height(); ++y) {
    const auto runs = pic.runs(y);
    opaque_ = opaque_ && runs.size() == 1 && runs[0].x0 == 0 && runs[0].x1 == pic.width();
    if (runs.empty()) continue;
    x0 = std::min(x0, runs.front().x0), x1 = std::max(x1, runs.back().x1);
    y0 = std::min(y0, y), y1 = y + 1;
  }
  // Padded index space: taps floor(S) and floor(S) + 1 with S = source + 0.5, sampled at
  // the canvas pixel's centre.
  const double s0 = a.m[0][0] * 0.5 + a.m[0][1] * 0.5 + a.t[0] + 0.5;
  const double t0 = a.m[1][0] * 0.5 + a.m[1][1] * 0.5 + a.t[1] + 0.5;
  constexpr double kFar = 1e6;  // beyond this nothing of the picture can reach the canvas
  // Positions are kept in 16.16 fixed point in 32 bits and tap rows are multiplied by the
  // stride in 16-bit lanes, which limits turned pictures to kMaxSide (bitmaps are smaller).
  constexpr int kMaxSide = 16384;
  valid_ = std::abs(s0) < kFar && std::abs(t0) < kFar && x0 < x1 && pic.width() <= kMaxSide &&
           pic.height() <= kMaxSide;
  if (!valid_) return;
  s0_ = std::llround(s0 * kOne), t0_ = std::llround(t0 * kOne);
  sx_ = std::llround(a.m[0][0] * kOne), sy_ = std::llround(a.m[0][1] * kOne);
  tx_ = std::llround(a.m[1][0] * kOne), ty_ = std::llround(a.m[1][1] * kOne);
  // A tap on drawn columns [x0, x1) (padded x0 + 1 to x1) when floor(S) is in [x0, x1].
  s_min_ = int64_t(x0) << kFrac, s_max_ = ((int64_t(x1) + 1) << kFrac) - 1;
  t_min_ = int64_t(y0) << kFrac, t_max_ = ((int64_t(y1) + 1) << kFrac) - 1;
  // Both taps on the picture when floor(S) is in [1, width - 1] (padded), T likewise.
  s_core_ = (int64_t(pic.width()) << kFrac) - 1, t_core_ = (int64_t(pic.height()) << kFrac) - 1;
}

void Sampler::clip(int64_t y, int64_t& lo, int64_t& hi) const {
  if (!valid_) {
    hi = lo - 1;
    return;
  }
  clip_linear(s0_ + y * sy_, sx_, s_min_, s_max_, lo, hi);
  clip_linear(t0_ + y * ty_, tx_, t_min_, t_max_, lo, hi);
}

void Sampler::clip_opaque(int64_t y, int64_t& lo, int64_t& hi) const {
  if (!valid_ || !opaque_) {
    hi = lo - 1;
    return;
  }
  clip_linear(s0_ + y * sy_, sx_, int64_t(1) << kFrac, s_core_, lo, hi);
  clip_linear(t0_ + y * ty_, tx_, int64_t(1) << kFrac, t_core_, lo, hi);
}

bool Sampler::sample(int64_t y, int64_t x, int n, Pixel* out) const {
  const auto s = int32_t(s0_ + y * sy_ + x * sx_), t = int32_t(t0_ + y * ty_ + x * tx_);
  const auto ds = int32_t(sx_), dt = int32_t(tx_);
#ifdef __SSE2__
  return sample_sse2(base_, stride_, s, t, ds, dt, n, out);
#else
  return sample_scalar(base_, stride_, s, t, ds, dt, n, out);
#endif
}

}  // namespace core
