#include "host/core/image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/core/pixel_ops.h"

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

// For each output position along one axis, the source positions it reads and their weights,
// which add up to exactly 1 << kWeightBits.
struct Filter {
  std::vector<uint32_t> start{0};  // taps of output i: [start[i], start[i + 1])
  std::vector<int> index;
  std::vector<uint32_t> weight;
};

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

}  // namespace

Image resize(const Image& image, int width, int height) {
  if (width < 1 || height < 1) return {};
  if (image.width < 1 || image.height < 1) return Image(width, height);
  const Filter fx = make_filter(image.width, width), fy = make_filter(image.height, height);

  std::vector<Pixel> pre(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), pre.begin(), premultiply);

  // Horizontal pass into 8.8 fixed point per channel, then the vertical pass.
  std::vector<std::array<uint16_t, 4>> rows(size_t(width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const Pixel* src = &pre[size_t(y) * image.width];
    for (int x = 0; x < width; ++x) {
      uint32_t acc[4] = {};
      for (uint32_t k = fx.start[x]; k < fx.start[x + 1]; ++k) {
        const Pixel p = src[fx.index[k]];
        for (int c = 0; c < 4; ++c) acc[c] += (p >> (8 * c) & 0xFF) * fx.weight[k];
      }
      auto& out = rows[size_t(y) * width + x];
      for (int c = 0; c < 4; ++c) out[c] = uint16_t((acc[c] + (1 << 5)) >> (kWeightBits - 8));
    }
  }
  Image out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t acc[4] = {};
      for (uint32_t k = fy.start[y]; k < fy.start[y + 1]; ++k) {
        const auto& p = rows[size_t(fy.index[k]) * width + x];
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * fy.weight[k];
      }
      constexpr int shift = kWeightBits + 8;
      Pixel p = 0;
      for (int c = 0; c < 4; ++c) p |= ((acc[c] + (1u << (shift - 1))) >> shift) << (8 * c);
      out.pixels[size_t(y) * width + x] = unpremultiply(p);
    }
  }
  return out;
}

}  // namespace core
