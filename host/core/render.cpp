#include "host/core/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>

#include "host/core/pixel_ops.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace core {

namespace {

// Night lighting, as channel factors out of 255. Lit: the warm light of the panel lamps, whites
// turn cream and stay clearly readable. Dim: the unlit panel in a dark cockpit, a faint cool grey.
constexpr uint32_t kLitTint[3] = {255, 226, 178};
constexpr uint32_t kDimTint[3] = {52, 56, 70};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMaskShow{1, 1, 1};  // a mask's near-black: the sprite shows through

Pixel tint(Pixel p, const uint32_t (&t)[3]) {
  return pack(div255(red(p) * t[0]), div255(green(p) * t[1]), div255(blue(p) * t[2]), alpha(p));
}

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

// Where a canvas pixel's centre falls in a picture: source = m * (gauge point) + t, both in
// continuous coordinates (pixel (x, y) covers [x, x + 1) × [y, y + 1)).
struct Affine {
  double m[2][2];
  double t[2];
};

// A turned element drawn into a rectangle of the canvas, premultiplied, with the runs of each
// row that are not transparent.
struct Layer {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<Pixel> pixels;
  struct Run {
    int y, x0, x1;
    bool opaque;
  };
  std::vector<Run> runs;
};

struct Rect {
  int x0, y0, x1, y1;  // [x0, x1) × [y0, y1)
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The canvas pixels that the picture can touch under the map (one pixel of margin for the
// smooth edge), or an empty rectangle.
Rect footprint(const Affine& a, int w, int h, int canvas_w, int canvas_h) {
  // Forward map: gauge = m⁻¹ (source - t).
  const double det = a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0];
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return {0, 0, 0, 0};
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (const double sx : {0.0, double(w)}) {
    for (const double sy : {0.0, double(h)}) {
      const double dx = sx - a.t[0], dy = sy - a.t[1];
      const double g[2] = {(a.m[1][1] * dx - a.m[0][1] * dy) / det,
                           (-a.m[1][0] * dx + a.m[0][0] * dy) / det};
      for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], g[k]), hi[k] = std::max(hi[k], g[k]);
    }
  }
  auto clamp = [](double v, int limit) { return int(std::clamp(v, 0.0, double(limit))); };
  return {clamp(std::floor(lo[0]) - 1, canvas_w), clamp(std::floor(lo[1]) - 1, canvas_h),
          clamp(std::ceil(hi[0]) + 1, canvas_w), clamp(std::ceil(hi[1]) + 1, canvas_h)};
}

// Bilinear sampling of a picture's premultiplied pixels through an inverse map, in fixed
// point: for canvas pixel (x, y) the taps are at S = S0 + x * Sx + y * Sy (and T likewise) in
// padded index space, stepped along each row by adding Sx and Tx. Each channel is blended
// across with 8-bit weights and rounded, then down, and rounded again.
class Sampler {
 public:
  Sampler(const Picture& pic, Light light, const Affine& a)
      : base_(pic.padded(light)), stride_(pic.stride()) {
    // The bounding box of the picture's drawn pixels: samples without a tap in it are
    // transparent and need no work.
    int x0 = pic.width(), x1 = 0, y0 = pic.height(), y1 = 0;
    for (int y = 0; y < pic.height(); ++y) {
      const auto runs = pic.runs(y);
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
  }

  // Narrows [lo, hi] to the x of row y with a tap on the drawn part of the picture (and all
  // taps inside the padded picture).
  void clip(int64_t y, int64_t& lo, int64_t& hi) const {
    if (!valid_) {
      hi = lo - 1;
      return;
    }
    clip_linear(s0_ + y * sy_, sx_, s_min_, s_max_, lo, hi);
    clip_linear(t0_ + y * ty_, tx_, t_min_, t_max_, lo, hi);
  }

  // n samples of row y from x on, all inside the clipped range (so S and T are never
  // negative). True when all of them are opaque.
  bool sample(int64_t y, int64_t x, int n, Pixel* out) const {
    const auto s = int32_t(s0_ + y * sy_ + x * sx_), t = int32_t(t0_ + y * ty_ + x * tx_);
    const auto ds = int32_t(sx_), dt = int32_t(tx_);
#ifdef __SSE2__
    return sample_sse2(s, t, ds, dt, n, out);
#else
    return sample_scalar(s, t, ds, dt, n, out);
#endif
  }

 private:
#ifdef __SSE2__
  // (a * (256 - w) + b * w + 128) >> 8 on 16-bit lanes, w in 0..256; with a and b at most 255
  // the sum stays below 2^16.
  static __m128i blend(__m128i a, __m128i b, __m128i w) {
    const __m128i wc = _mm_sub_epi16(_mm_set1_epi16(256), w);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, wc), _mm_mullo_epi16(b, w));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
  }

  // Samples a and b (pointers to their upper left taps) in 16-bit lanes, a's four channels
  // then b's: the upper taps of both blended across, the lower ones likewise, then the two
  // results blended down. `wx` and `wy` hold a's weights in the low four lanes, b's in the high.
  static __m128i pair(const Pixel* a, const Pixel* b, int stride, __m128i wx, __m128i wy) {
    auto taps = [](const Pixel* p) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    };
    // Each row's taps as a left, b left, a right, b right; then lefts and rights widened.
    const __m128i upper = _mm_unpacklo_epi32(taps(a), taps(b));
    const __m128i lower = _mm_unpacklo_epi32(taps(a + stride), taps(b + stride));
    const __m128i zero = _mm_setzero_si128();
    auto across = [&](__m128i q) {
      return blend(_mm_unpacklo_epi8(q, zero), _mm_unpackhi_epi8(q, zero), wx);
    };
    return blend(across(upper), across(lower), wy);
  }

  // Four samples at the positions in the lanes of `s` and `t`, as four pixels. `mul` holds
  // 1 and the stride in the 16-bit halves of each lane.
  static __m128i four(const Pixel* base, int stride, __m128i mul, __m128i s, __m128i t) {
    // Tap indices t_int * stride + s_int from one multiply-add of 16-bit halves: the integer
    // parts of s and t side by side in each lane, times 1 and the stride.
    alignas(16) uint32_t at[4];
    const __m128i hi = _mm_set1_epi32(int32_t(0xFFFF0000u));
    const __m128i sides = _mm_or_si128(_mm_srli_epi32(s, kFrac), _mm_and_si128(t, hi));
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_madd_epi16(sides, mul));
    // 8-bit fractions fx0..fx3 fy0..fy3 in 16-bit lanes, then each spread over four lanes.
    const __m128i k255 = _mm_set1_epi32(0xFF);
    const __m128i f = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(s, kFrac - 8), k255),
                                      _mm_and_si128(_mm_srli_epi32(t, kFrac - 8), k255));
    const __m128i fx = _mm_unpacklo_epi16(f, f), fy = _mm_unpackhi_epi16(f, f);
    constexpr int k01 = _MM_SHUFFLE(1, 1, 0, 0), k23 = _MM_SHUFFLE(3, 3, 2, 2);
    const __m128i v01 = pair(base + at[0], base + at[1], stride, _mm_shuffle_epi32(fx, k01),
                             _mm_shuffle_epi32(fy, k01));
    const __m128i v23 = pair(base + at[2], base + at[3], stride, _mm_shuffle_epi32(fx, k23),
                             _mm_shuffle_epi32(fy, k23));
    return _mm_packus_epi16(v01, v23);
  }

  bool sample_sse2(int32_t s, int32_t t, int32_t ds, int32_t dt, int n, Pixel* out) const {
    const Pixel* base = base_;  // locals: the stores to `out` could otherwise alias them
    const int stride = stride_;
    const __m128i mul = _mm_set1_epi32(int32_t(uint32_t(stride) << 16 | 1));
    __m128i vs = _mm_setr_epi32(s, s + ds, s + 2 * ds, s + 3 * ds);
    __m128i vt = _mm_setr_epi32(t, t + dt, t + 2 * dt, t + 3 * dt);
    const __m128i step_s = _mm_set1_epi32(4 * ds), step_t = _mm_set1_epi32(4 * dt);
    __m128i all = _mm_set1_epi32(-1);  // the AND of every result, for the opacity test
    int i = 0;
    for (; i + 4 <= n; i += 4, vs = _mm_add_epi32(vs, step_s), vt = _mm_add_epi32(vt, step_t)) {
      const __m128i px = four(base, stride, mul, vs, vt);
      all = _mm_and_si128(all, px);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), px);
    }
    if (const int rest = n - i) {
      // The last one to three samples, the spare lanes repeating the last of them.
      const int32_t k1 = std::min(1, rest - 1), k2 = std::min(2, rest - 1);
      s += i * ds, t += i * dt;
      const __m128i px = four(base, stride, mul,
                              _mm_setr_epi32(s, s + k1 * ds, s + k2 * ds, s + k2 * ds),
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
  bool sample_scalar(int32_t s, int32_t t, int32_t ds, int32_t dt, int n, Pixel* out) const {
    constexpr uint64_t lanes = 0x00FF00FF00FF00FFull, half = 0x0080008000800080ull;
    auto wide = [](Pixel p) { return (p | uint64_t(p) << 24) & lanes; };
    auto blend = [](uint64_t a, uint64_t b, uint64_t w) {
      return ((a * (256 - w) + b * w + half) >> 8) & lanes;
    };
    const int stride = stride_;
    Pixel all = 0xFFFFFFFFu;
    for (int i = 0; i < n; ++i, s += ds, t += dt) {
      const Pixel* p = base_ + (t >> kFrac) * stride + (s >> kFrac);
      const uint64_t fx = (s >> (kFrac - 8)) & 0xFF, fy = (t >> (kFrac - 8)) & 0xFF;
      const uint64_t v = blend(blend(wide(p[0]), wide(p[1]), fx),
                               blend(wide(p[stride]), wide(p[stride + 1]), fx), fy);
      all &= out[i] = uint32_t(v) | uint32_t(v >> 24);
    }
    return all >= 0xFF000000u;
  }
#endif

  const Pixel* base_;
  int stride_;
  bool valid_ = false;
  int64_t s0_ = 0, t0_ = 0, sx_ = 0, sy_ = 0, tx_ = 0, ty_ = 0;
  int64_t s_min_ = 0, s_max_ = 0, t_min_ = 0, t_max_ = 0;
};

// Adds a run to a layer, joined to the one before when both are opaque and touch, so that
// opaque stretches are copied in one piece.
void add_run(Layer& layer, const Layer::Run& run) {
  auto& runs = layer.runs;
  if (run.opaque && !runs.empty() && runs.back().opaque && runs.back().y == run.y &&
      runs.back().x1 == run.x0)
    runs.back().x1 = run.x1;
  else
    runs.push_back(run);
}

// Adds the runs of [x0, x1) of a layer row: opaque stretches, partly covered ones, and
// nothing for transparent pixels.
void add_runs(Layer& layer, int row, int x0, int x1) {
  const Pixel* p = &layer.pixels[size_t(row) * layer.width];
  for (int x = x0; x < x1;) {
    const int start = x;
    if (p[x] >= 0xFF000000u) {
      while (x < x1 && p[x] >= 0xFF000000u) ++x;
      add_run(layer, {row, start, x, true});
    } else if (p[x] >= 0x01000000u) {
      while (x < x1 && p[x] >= 0x01000000u && p[x] < 0xFF000000u) ++x;
      add_run(layer, {row, start, x, false});
    } else {
      ++x;
    }
  }
}

void composite(const Layer& layer, Image& canvas) {
  for (const auto& run : layer.runs) {
    Pixel* dst = &canvas.pixels[size_t(layer.y0 + run.y) * canvas.width + layer.x0 + run.x0];
    const Pixel* src = &layer.pixels[size_t(run.y) * layer.width + run.x0];
    const int n = run.x1 - run.x0;
    if (run.opaque) {
      std::memcpy(dst, src, size_t(n) * sizeof(Pixel));
    } else {
      for (int i = 0; i < n; ++i) dst[i] = over(dst[i], src[i]);
    }
  }
}

// An unturned picture with its top-left corner at (x, y): its opaque runs, clipped.
void place(const Picture& pic, Light light, int64_t x, int64_t y, Image& canvas) {
  const Pixel* base = pic.padded(light);
  const int64_t row0 = std::max<int64_t>(0, -y), row1 = std::min<int64_t>(pic.height(), canvas.height - y);
  for (int64_t r = row0; r < row1; ++r) {
    Pixel* dst = &canvas.pixels[size_t(y + r) * canvas.width];
    const Pixel* src = base + (r + 1) * pic.stride() + 1;
    for (const auto& run : pic.runs(int(r))) {
      const int64_t x0 = std::max<int64_t>(x + run.x0, 0);
      const int64_t x1 = std::min<int64_t>(x + run.x1, canvas.width);
      if (x0 < x1) std::memcpy(dst + x0, src + (x0 - x), size_t(x1 - x0) * sizeof(Pixel));
    }
  }
}

// A result × scale as a whole pixel offset; nothing for NaN, infinities and offsets so large
// that the picture is far off the gauge.
std::optional<int64_t> pixel_offset(const Axis& axis) {
  const double d = std::round(axis.result * axis.scale);
  if (!(std::abs(d) < 1e9)) return std::nullopt;
  return int64_t(d);
}

// The picture and top-left corner of an element that is drawn without turning.
struct Placement {
  const std::shared_ptr<const Picture>* picture;
  int64_t x, y;
};

std::optional<Placement> placement(const Element& e) {
  const auto& pics = e.pictures;
  switch (e.kind) {
    case ElementKind::StaticImage:
      if (pics.empty()) return std::nullopt;
      return Placement{&pics[0], e.position.x, e.position.y};
    case ElementKind::Slider: {
      const auto dx = pixel_offset(e.h), dy = pixel_offset(e.v);
      if (pics.empty() || !dx || !dy) return std::nullopt;
      return Placement{&pics[0], e.position.x + *dx, e.position.y + *dy};
    }
    case ElementKind::Icon: {
      const double k = std::round(e.result);  // NaN fails both tests
      if (!(k >= 0 && k < double(pics.size()))) return std::nullopt;
      return Placement{&pics[size_t(k)], e.position.x, e.position.y};
    }
    default:
      return std::nullopt;
  }
}

// What a turned element's layer depends on; equal keys give equal layers.
struct LayerKey {
  ElementKind kind{};
  const Picture* picture = nullptr;
  const Picture* mask = nullptr;
  Light light{};
  int canvas_w = 0, canvas_h = 0;
  Point position, offset;
  double p[3] = {};  // Needle: angle; Sprite: shifts and rotation, in pixels and degrees
  bool operator==(const LayerKey& o) const {
    return kind == o.kind && picture == o.picture && mask == o.mask && light == o.light &&
           canvas_w == o.canvas_w && canvas_h == o.canvas_h && position == o.position &&
           offset == o.offset && p[0] == o.p[0] && p[1] == o.p[1] && p[2] == o.p[2];
  }
};

struct Slot {
  bool valid = false;
  LayerKey key;
  std::shared_ptr<const Picture> picture, mask;  // keep the key's pictures alive
  Layer layer;
};

Affine needle_map(Point pivot_in_bitmap, Point position, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double px = pivot_in_bitmap.x + 0.5, py = pivot_in_bitmap.y + 0.5;
  const double gx = position.x + 0.5, gy = position.y + 0.5;
  // source = pivot + (turned back by the angle)(gauge - position)
  return {{{c, s}, {-s, c}}, {px - c * gx - s * gy, py + s * gx - c * gy}};
}

Affine sprite_map(const Picture& pic, Point centre, double h, double v, double degrees) {
  const double th = degrees * (std::numbers::pi / 180);
  const double c = std::cos(th), s = std::sin(th);
  const double cx = pic.width() / 2 + 0.5 - h, cy = pic.height() / 2 + 0.5 - v;
  const double ox = centre.x + 0.5, oy = centre.y + 0.5;
  // Anticlockwise on screen (y down) turns +x towards -y; the map takes the turn back.
  return {{{c, -s}, {s, c}}, {cx - c * ox + s * oy, cy - s * ox - c * oy}};
}

// The stretches of a mask's rows that are not pure black: either its near-black window, or
// its own paint.
struct MaskRuns {
  struct Run {
    int x0, x1;
    bool window;
  };
  std::vector<Run> runs;
  std::vector<uint32_t> row{0};  // runs of row y: [row[y], row[y + 1])

  explicit MaskRuns(const RgbImage& mask) {
    for (int y = 0; y < mask.height; ++y) {
      const Rgb* m = &mask.pixels[size_t(y) * mask.width];
      for (int x = 0; x < mask.width;) {
        const int start = x;
        if (m[x] == kBlack) {
          ++x;
          continue;
        }
        const bool window = m[x] == kMaskShow;
        while (x < mask.width && !(m[x] == kBlack) && (m[x] == kMaskShow) == window) ++x;
        runs.push_back({start, x, window});
      }
      row.push_back(uint32_t(runs.size()));
    }
  }
};

// Sizes the layer to the rectangle (its pixels are only read inside its runs).
void set_rect(Layer& layer, const Rect& r) {
  layer.x0 = r.x0, layer.y0 = r.y0;
  layer.width = r.empty() ? 0 : r.x1 - r.x0, layer.height = r.empty() ? 0 : r.y1 - r.y0;
  layer.pixels.resize(size_t(layer.width) * layer.height);
  layer.runs.clear();
}

// A needle, or a sprite without mask: the turned picture over its footprint.
void build_turned(const Sampler& sampler, const Picture& pic, const Affine& map,
                  const Image& canvas, Layer& layer) {
  set_rect(layer, footprint(map, pic.width(), pic.height(), canvas.width, canvas.height));
  for (int row = 0; row < layer.height; ++row) {
    const int64_t y = layer.y0 + row;
    int64_t lo = layer.x0, hi = layer.x0 + layer.width - 1;
    sampler.clip(y, lo, hi);
    if (lo > hi) continue;
    const int x0 = int(lo - layer.x0), x1 = int(hi + 1 - layer.x0);
    if (sampler.sample(y, lo, x1 - x0, &layer.pixels[size_t(row) * layer.width + x0]))
      add_run(layer, {row, x0, x1, true});
    else
      add_runs(layer, row, x0, x1);
  }
}

// The sprite seen through its mask, over the mask's rectangle: where the mask is pure black
// nothing, where it is (1, 1, 1) the sprite, elsewhere the mask itself. Outside the mask's
// rectangle the sprite is hidden too.
void build_masked(const Sampler& sampler, const Picture& mask, const MaskRuns& mask_runs,
                  Light light, Point mask_at, const Image& canvas, Layer& layer) {
  const int64_t mx = mask_at.x, my = mask_at.y;
  set_rect(layer, {int(std::clamp<int64_t>(mx, 0, canvas.width)),
                   int(std::clamp<int64_t>(my, 0, canvas.height)),
                   int(std::clamp<int64_t>(mx + mask.width(), 0, canvas.width)),
                   int(std::clamp<int64_t>(my + mask.height(), 0, canvas.height))});
  for (int row = 0; row < layer.height; ++row) {
    const int64_t y = layer.y0 + row, mask_row = y - my;
    int64_t lo = layer.x0, hi = layer.x0 + layer.width - 1;
    sampler.clip(y, lo, hi);
    const Pixel* paint = mask.padded(light) + (mask_row + 1) * mask.stride() + 1;
    Pixel* out = &layer.pixels[size_t(row) * layer.width];
    for (uint32_t k = mask_runs.row[mask_row]; k < mask_runs.row[mask_row + 1]; ++k) {
      const auto& run = mask_runs.runs[k];
      // The run on the canvas, clipped to the layer, and for the window also to the sprite.
      int64_t a = std::max<int64_t>(mx + run.x0, layer.x0);
      int64_t b = std::min<int64_t>(mx + run.x1, layer.x0 + layer.width) - 1;
      if (run.window) a = std::max(a, lo), b = std::min(b, hi);
      if (a > b) continue;
      const int x0 = int(a - layer.x0), x1 = int(b + 1 - layer.x0);
      if (run.window) {
        if (sampler.sample(y, a, x1 - x0, out + x0))
          add_run(layer, {row, x0, x1, true});
        else
          add_runs(layer, row, x0, x1);
      } else {
        std::memcpy(out + x0, paint + (a - mx), size_t(x1 - x0) * sizeof(Pixel));
        add_run(layer, {row, x0, x1, true});
      }
    }
  }
}

}  // namespace

Picture::Picture(RgbImage source, bool transparent)
    : source_(std::move(source)), transparent_(transparent) {
  const int w = source_.width, h = source_.height;
  for (auto& v : lit_) v.assign(size_t(w + 2) * (h + 2), 0);
  row_runs_.reserve(size_t(h) + 1);
  row_runs_.push_back(0);
  for (int y = 0; y < h; ++y) {
    const size_t at = size_t(y + 1) * (w + 2) + 1;
    int start = -1;
    for (int x = 0; x <= w; ++x) {
      const bool shown = x < w && (!transparent_ || source_.at(x, y) != kBlack);
      if (shown) {
        const Rgb c = source_.at(x, y);
        const Pixel day = pack(c.r, c.g, c.b);
        lit_[int(Light::Day)][at + x] = day;
        lit_[int(Light::Lit)][at + x] = tint(day, kLitTint);
        lit_[int(Light::Dim)][at + x] = tint(day, kDimTint);
        if (start < 0) start = x;
      } else if (start >= 0) {
        runs_.push_back({start, x});
        start = -1;
      }
    }
    row_runs_.push_back(uint32_t(runs_.size()));
  }
}

bool same_drawing(const Scene& a, const Scene& b) {
  auto same_axis = [](const Axis& p, const Axis& q) {
    return p.result == q.result && p.scale == q.scale;
  };
  auto same_mark = [](const Mark& p, const Mark& q) {
    return p.x == q.x && p.y == q.y && p.value == q.value;
  };
  auto same = [&](const Element& p, const Element& q) {
    return p.kind == q.kind && p.flags == q.flags && p.position == q.position &&
           p.offset == q.offset && p.pictures == q.pictures && p.result == q.result &&
           std::equal(p.calibration.begin(), p.calibration.end(), q.calibration.begin(),
                      q.calibration.end(), same_mark) &&
           same_axis(p.h, q.h) && same_axis(p.v, q.v) && same_axis(p.rotation, q.rotation);
  };
  return a.lighting == b.lighting &&
         std::equal(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end(),
                    same);
}

Light element_light(const Element& element, Lighting lighting) {
  if (lighting == Lighting::Day) return Light::Day;
  return element.flags & gauge::image_flags::kBright ? Light::Lit : Light::Dim;
}

struct Renderer::State {
  std::vector<Slot> slots;  // one per element of the chain
  // Pictures redone for elements whose Transparent flag differs from their picture's.
  std::map<const Picture*, std::pair<std::shared_ptr<const Picture>, std::shared_ptr<const Picture>>>
      other_transparency;

  std::shared_ptr<const Picture> matching(const std::shared_ptr<const Picture>& p, uint32_t flags) {
    const bool transparent = flags & gauge::image_flags::kTransparent;
    if (!p || p->transparent() == transparent) return p;
    auto& entry = other_transparency[p.get()];
    if (!entry.second) entry = {p, std::make_shared<Picture>(p->source(), transparent)};
    return entry.second;
  }

  // What masks need besides their pixels, made when first needed.
  struct Prepared {
    std::shared_ptr<const Picture> picture;
    std::optional<MaskRuns> mask_runs;
  };
  std::map<const Picture*, Prepared> prepared;

  Prepared& prepare(const std::shared_ptr<const Picture>& p) {
    auto& entry = prepared[p.get()];
    entry.picture = p;
    return entry;
  }
  const MaskRuns& mask_runs(const std::shared_ptr<const Picture>& p) {
    auto& m = prepare(p).mask_runs;
    if (!m) m.emplace(p->source());
    return *m;
  }

  // Forgets the pictures that nobody but this renderer holds any more.
  void forget_unused() {
    std::erase_if(other_transparency, [](const auto& e) { return e.second.first.use_count() == 1; });
    std::erase_if(prepared, [](const auto& e) { return e.second.picture.use_count() == 1; });
  }
};

Renderer::Renderer() : state_(std::make_unique<State>()) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

void Renderer::render(const Scene& scene, Image& out) {
  State& st = *state_;
  const auto& elements = scene.elements;
  if (elements.empty() || elements[0].pictures.empty() || !elements[0].pictures[0]) {
    out = Image();
    return;
  }
  const Picture& root = *elements[0].pictures[0];
  out.width = root.width(), out.height = root.height();
  out.pixels.resize(size_t(out.width) * out.height);
  st.slots.resize(elements.size());

  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    const Light light = element_light(e, scene.lighting);
    if (const auto at = placement(e)) {
      const auto pic = st.matching(*at->picture, e.flags);
      if (i == 0 && pic && at->x == 0 && at->y == 0 && pic->width() == out.width &&
          pic->height() == out.height) {
        // The root covers the canvas: copy it whole, transparent pixels included.
        const Pixel* src = pic->padded(light);
        for (int y = 0; y < out.height; ++y)
          std::memcpy(&out.pixels[size_t(y) * out.width], src + (y + 1) * pic->stride() + 1,
                      size_t(out.width) * sizeof(Pixel));
        continue;
      }
      if (i == 0) std::fill(out.pixels.begin(), out.pixels.end(), 0);
      if (pic) place(*pic, light, at->x, at->y, out);
      continue;
    }
    if (i == 0) std::fill(out.pixels.begin(), out.pixels.end(), 0);
    if (e.kind != ElementKind::Needle && e.kind != ElementKind::Sprite) continue;
    if (e.pictures.empty() || !e.pictures[0]) continue;

    LayerKey key{e.kind, nullptr, nullptr, light, out.width, out.height, e.position, e.offset};
    if (e.kind == ElementKind::Needle) {
      key.p[0] = gauge::needle_angle(e.calibration, e.position, e.result);
      if (std::isnan(key.p[0])) continue;
    } else {
      key.p[0] = e.h.result * e.h.scale;
      key.p[1] = e.v.result * e.v.scale;
      key.p[2] = e.rotation.result * e.rotation.scale;
      if (!(std::isfinite(key.p[0]) && std::isfinite(key.p[1]) && std::isfinite(key.p[2])))
        continue;
    }
    const auto pic = st.matching(e.pictures[0], e.flags);
    const auto mask = e.kind == ElementKind::Sprite && e.pictures.size() > 1 ? e.pictures[1] : nullptr;
    key.picture = pic.get();
    key.mask = mask.get();

    Slot& slot = st.slots[i];
    if (!slot.valid || !(slot.key == key)) {
      slot.valid = false;
      const Affine map = e.kind == ElementKind::Needle
                             ? needle_map(e.offset, e.position, key.p[0])
                             : sprite_map(*pic, e.offset, key.p[0], key.p[1], key.p[2]);
      const Sampler sampler(*pic, light, map);
      if (mask)
        build_masked(sampler, *mask, st.mask_runs(mask), light, e.position, out, slot.layer);
      else
        build_turned(sampler, *pic, map, out, slot.layer);
      slot.valid = true;
      slot.key = key;
      slot.picture = pic;
      slot.mask = mask;
    }
    composite(slot.layer, out);
  }
  st.forget_unused();
}

Image render(const Scene& scene) {
  Image out;
  Renderer().render(scene, out);
  return out;
}

}  // namespace core
