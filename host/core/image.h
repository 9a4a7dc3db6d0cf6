// Pictures and images: the RGB picture a bitmap decodes to, and the RGBA image the workbench
// draws into, with integer enlargement and smooth resizing.
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <utility>
#include <span>
#include <vector>

namespace core {

static_assert(std::endian::native == std::endian::little,
              "a Pixel's bytes in memory must be R, G, B, A");

// One RGBA pixel packed as R | G << 8 | B << 16 | A << 24, so that its bytes in memory are
// R, G, B, A (the order PNG writers expect).
using Pixel = uint32_t;

constexpr Pixel pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return r | g << 8 | b << 16 | a << 24;
}
constexpr uint8_t red(Pixel p) { return uint8_t(p); }
constexpr uint8_t green(Pixel p) { return uint8_t(p >> 8); }
constexpr uint8_t blue(Pixel p) { return uint8_t(p >> 16); }
constexpr uint8_t alpha(Pixel p) { return uint8_t(p >> 24); }

struct Rgb {
  uint8_t r, g, b;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// A decoded bitmap: rows top-down, no padding.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;

  RgbImage() = default;
  RgbImage(int w, int h, Rgb fill = {0, 0, 0}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Rgb at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  Rgb& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

// Straight (not premultiplied) RGBA, rows top-down, no padding. Alpha 0 = nothing drawn.
struct Image {
  int width = 0, height = 0;
  std::vector<Pixel> pixels;

  Image() = default;
  Image(int w, int h, Pixel fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Pixel at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  Pixel& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  std::span<const uint8_t> bytes() const {
    return {reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * sizeof(Pixel)};
  }
};

// A part of an image: [x0, x1) x [y0, y1).
struct Area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The smallest part of `after` outside which it equals `before` (empty when they are equal; the
// whole of `after` when their sizes differ).
Area changed_area(const Image& before, const Image& after);

// Integer enlargement for inspecting pixels: every pixel becomes an n × n block (n < 1 acts as 1).
Image scale(const Image& image, int n);

// Smooth resize to any size, in premultiplied colour so that transparent pixels do not darken
// their neighbours: each axis is box filtered where it shrinks and bilinear where it grows.
// A size below 1 gives an empty image.
Image resize(const Image& image, int width, int height);

// The same resize for pictures resized again and again: it keeps the filter tables of each pair
// of sizes it has seen and its scratch buffers, and writes into `out` reusing its storage.
class Resizer {
 public:
  void resize(const Image& image, int width, int height, Image& out);
  // `out` holds this resize of an earlier picture of image's size that differs from `image`
  // only inside `changed`: brings it up to date, working out only the output pixels whose taps
  // reach into `changed`, and returns that part of `out`.
  Area resize_changed(const Image& image, const Area& changed, Image& out);

  // For each output position along one axis, the source positions it reads and their weights,
  // which add up to exactly 1 << 14.
  struct Filter {
    std::vector<uint32_t> start{0};  // taps of output i: [start[i], start[i + 1])
    std::vector<int> index;
    std::vector<uint32_t> weight;
  };

 private:
  const Filter& filter(int src, int dst);

  std::map<std::pair<int, int>, Filter> filters_;  // by source and output size
  std::vector<Pixel> pre_;                         // the source premultiplied
  std::vector<uint16_t> rows_;  // the horizontal pass: 8.8 fixed point, four channels a pixel
};

}  // namespace core
