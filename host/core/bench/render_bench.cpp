// Frame cost of the compositor on gauges shaped like the panel's largest ones, in nanoseconds per
// output pixel and as a multiple of a plain copy of the same number of RGBA pixels, measured in
// the same run. The goal is a whole frame within 4 copies.
//
// "steady" frames repeat the previous frame's results (the usual case: a gauge redrawn while
// nothing moves); "moving" frames change every needle, slider and sprite result each time.
//
// The turning-sprite frame (the instrument, moving) is also drawn by pixman, the same job with
// its bilinear transformed composites, and its cost given as a multiple of pixman's (x_pixman).
// The last line sums up: the moving instrument's x_copy and x_pixman.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include <pixman.h>

#include <cstdio>

#include "host/core/render.h"

namespace core {
namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<const Picture> make(const RgbImage& img) {
  return std::make_shared<const Picture>(img);
}

RgbImage face(int w, int h) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.at(x, y) = {uint8_t(30 + (x * 7 + y * 3) % 40), uint8_t(32 + y % 30),
                      uint8_t(36 + x % 25)};
  return img;
}

// A lever: a rounded bar with a knob, the rest transparent.
RgbImage lever(int w, int h) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool knob = y < 40 && std::hypot(x - w / 2.0, y - 20.0) < 20;
      const bool bar = std::abs(x - w / 2.0) < 6;
      if (knob || bar) img.at(x, y) = {uint8_t(150 + y % 60), 150, 160};
    }
  return img;
}

// A needle along +x from its pivot (20, 10): tapered, with a tail.
RgbImage pointer(int w, int h) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double half = x < 20 ? 5 : 5.0 * (w - x) / (w - 20);
      if (std::abs(y + 0.5 - 10) < half) img.at(x, y) = {240, 240, 232};
    }
  return img;
}

RgbImage horizon(int n) {
  RgbImage img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      img.at(x, y) =
          y < n / 2 ? Rgb{40, 110, uint8_t(190 + y % 40)} : Rgb{110, 70, uint8_t(30 + y % 20)};
  for (int k = -4; k <= 4; ++k)
    for (int x = n / 2 - 30; x < n / 2 + 30; ++x) img.at(x, n / 2 + k * 20) = {250, 250, 250};
  return img;
}

// A round window of (1, 1, 1) in a bezel; the corners are pure black.
RgbImage window_mask(int w, int h) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double r = std::hypot(x - w / 2.0, y - h / 2.0);
      img.at(x, y) = r < 112   ? Rgb{1, 1, 1}
                     : r < 146 ? Rgb{uint8_t(60 + r / 4), 62, 66}
                               : Rgb{0, 0, 0};
    }
  return img;
}

Scene slider_gauge() {
  Scene s;
  Element bg;
  bg.pictures = {make(face(303, 436))};
  s.elements.push_back(bg);
  const auto pic = make(lever(43, 123));
  for (int i = 0; i < 4; ++i) {
    Element e;
    e.kind = ElementKind::Slider;
    e.flags = gauge::image_flags::kTransparent | gauge::image_flags::kBright;
    e.position = {20 + i * 70, 290};
    e.pictures = {pic};
    e.v = {8000.0 + i * 2000, -140.0 / 16384};
    s.elements.push_back(e);
  }
  return s;
}

Scene instrument_gauge() {
  Scene s;
  Element bg;
  bg.pictures = {make(face(294, 315))};
  s.elements.push_back(bg);
  Element sprite;
  sprite.kind = ElementKind::Sprite;
  sprite.offset = {147, 157};
  sprite.pictures = {make(horizon(256)), make(window_mask(293, 314))};
  sprite.v = {4.2, 3};
  sprite.rotation = {-17.3, 1};
  s.elements.push_back(sprite);
  const auto needle_pic = make(pointer(130, 20));
  for (int i = 0; i < 2; ++i) {
    Element n;
    n.kind = ElementKind::Needle;
    n.flags = gauge::image_flags::kTransparent | gauge::image_flags::kBright;
    n.position = {147, 157};
    n.offset = {20, 10};
    n.pictures = {needle_pic};
    n.calibration = {{147, 40, 0}, {264, 157, 90}, {147, 274, 180}, {30, 157, 270}, {146, 40, 360}};
    n.result = 37.0 + i * 100;
    s.elements.push_back(n);
  }
  return s;
}

// The instrument's moving inputs for frame f.
void move_instrument(Scene& s, int64_t f) {
  const double t = double(f % 64);
  s.elements[1].rotation.result = -30 + t;
  s.elements[1].v.result = t * 0.1;
  s.elements[2].result = 37 + t;
  s.elements[3].result = 137 - t * 2;
}

// The instrument drawn by pixman: the face copied, the horizon turned and shifted through the
// mask's window, the mask's bezel over it, and the two needles turned about their pivot, each
// composite bilinear and over the rectangle it can touch. Pictures premultiplied, as the
// renderer holds them, and given to pixman as its fastest format (a8r8g8b8: red and blue trade
// places, which changes no cost).
class PixmanInstrument {
 public:
  explicit PixmanInstrument(const Scene& scene) {
    const auto& face = *scene.elements[0].pictures[0];
    w_ = face.width(), h_ = face.height();
    face_ = image(face, Light::Day);
    const auto& sprite = scene.elements[1];
    horizon_ = image(*sprite.pictures[0], Light::Day);
    // The mask's window as coverage, its bezel as a picture of its own.
    const Picture& mask = *sprite.pictures[1];
    const int window_stride = (mask.width() + 3) / 4 * 4;  // pixman's rows are whole words
    window_.assign(size_t(window_stride) * mask.height(), 0);
    bezel_.assign(size_t(mask.width()) * mask.height(), 0);
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x) {
        const Rgb m = mask.source().at(x, y);
        const size_t i = size_t(y) * mask.width() + x;
        if (m == Rgb{1, 1, 1})
          window_[size_t(y) * window_stride + x] = 255;
        else if (!(m == Rgb{0, 0, 0}))
          bezel_[i] = pack(m.r, m.g, m.b);
      }
    mw_ = mask.width(), mh_ = mask.height();
    window_img_ = pixman_image_create_bits(
        PIXMAN_a8, mw_, mh_, reinterpret_cast<uint32_t*>(window_.data()), window_stride);
    bezel_img_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, mw_, mh_, bezel_.data(), mw_ * 4);
    needle_ = image(*scene.elements[2].pictures[0], Light::Day);
    out_.assign(size_t(w_) * h_, 0);
    dst_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, w_, h_, out_.data(), w_ * 4);
    pixman_image_set_filter(horizon_, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_filter(needle_, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  ~PixmanInstrument() {
    for (auto* i : {face_, horizon_, window_img_, bezel_img_, needle_, dst_}) pixman_image_unref(i);
  }

  void draw(const Scene& s) {
    pixman_image_composite32(PIXMAN_OP_SRC, face_, nullptr, dst_, 0, 0, 0, 0, 0, 0, w_, h_);
    const Element& sp = s.elements[1];
    const Picture& hz = *sp.pictures[0];
    const double th = sp.rotation.result * sp.rotation.scale * std::numbers::pi / 180;
    const double c = std::cos(th), sn = std::sin(th);
    const double cx = hz.width() / 2 + 0.5 - sp.h.result * sp.h.scale;
    const double cy = hz.height() / 2 + 0.5 - sp.v.result * sp.v.scale;
    const double ox = sp.offset.x + 0.5, oy = sp.offset.y + 0.5;
    transform(horizon_, c, -sn, cx - c * ox + sn * oy, sn, c, cy - sn * ox - c * oy);
    pixman_image_composite32(PIXMAN_OP_OVER, horizon_, window_img_, dst_, 0, 0, 0, 0, 0, 0, mw_,
                             mh_);
    pixman_image_composite32(PIXMAN_OP_OVER, bezel_img_, nullptr, dst_, 0, 0, 0, 0, 0, 0, mw_, mh_);
    for (int k = 2; k < 4; ++k) {
      const Element& n = s.elements[size_t(k)];
      const double a = gauge::needle_angle(n.calibration, n.position, n.result);
      const double ca = std::cos(a), sa = std::sin(a);
      const double px = n.offset.x + 0.5, py = n.offset.y + 0.5;
      const double gx = n.position.x + 0.5, gy = n.position.y + 0.5;
      transform(needle_, ca, sa, px - ca * gx - sa * gy, -sa, ca, py + sa * gx - ca * gy);
      // The turned bitmap's bounding box, a pixel wider for the smooth edge.
      const Picture& pic = *n.pictures[0];
      double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
      for (const double bx : {0.0, double(pic.width())})
        for (const double by : {0.0, double(pic.height())}) {
          // gauge = position + (turned by the angle)(bitmap - pivot)
          const double dx = bx - px, dy = by - py;
          const double g[2] = {gx + ca * dx - sa * dy, gy + sa * dx + ca * dy};
          for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], g[i]), hi[i] = std::max(hi[i], g[i]);
        }
      const int x0 = std::max(0, int(std::floor(lo[0])) - 1);
      const int y0 = std::max(0, int(std::floor(lo[1])) - 1);
      const int x1 = std::min(w_, int(std::ceil(hi[0])) + 1);
      const int y1 = std::min(h_, int(std::ceil(hi[1])) + 1);
      pixman_image_composite32(PIXMAN_OP_OVER, needle_, nullptr, dst_, x0, y0, 0, 0, x0, y0,
                               x1 - x0, y1 - y0);
    }
  }
  const Pixel* pixels() const { return out_.data(); }

 private:
  // A picture's premultiplied pixels, inside their transparent border, as a pixman image.
  static pixman_image_t* image(const Picture& pic, Light light) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, pic.width(), pic.height(),
                                    const_cast<Pixel*>(pic.padded(light)) + pic.stride() + 1,
                                    pic.stride() * 4);
  }
  // Source = (a b c; d e f) destination, as pixman's 16.16 transform.
  static void transform(pixman_image_t* img, double a, double b, double c, double d, double e,
                        double f) {
    pixman_transform_t t;
    auto fx = [](double v) { return pixman_double_to_fixed(v); };
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = fx(a), t.matrix[0][1] = fx(b), t.matrix[0][2] = fx(c);
    t.matrix[1][0] = fx(d), t.matrix[1][1] = fx(e), t.matrix[1][2] = fx(f);
    pixman_image_set_transform(img, &t);
  }

  int w_ = 0, h_ = 0, mw_ = 0, mh_ = 0;
  std::vector<uint8_t> window_;
  std::vector<Pixel> bezel_, out_;
  pixman_image_t *face_, *horizon_, *window_img_, *bezel_img_, *needle_, *dst_;
};

// Nanoseconds of one moving pixman frame of the instrument, memory already warm.
double pixman_ns(const Scene& start) {
  Scene scene = start;
  PixmanInstrument job(scene);
  int64_t frame = 0;
  const auto t0 = Clock::now();
  auto now = t0;
  do {
    move_instrument(scene, frame++);
    job.draw(scene);
    benchmark::DoNotOptimize(job.pixels());
    now = Clock::now();
  } while (now - t0 < std::chrono::milliseconds(100));
  return std::chrono::duration<double, std::nano>(now - t0).count() / double(frame);
}

// The figures of the summary line.
double g_turning_x_copy = 0, g_turning_x_pixman = 0;

// Nanoseconds to copy n RGBA pixels, memory already warm.
double copy_ns(size_t n) {
  std::vector<Pixel> a(n, 0x12345678), b(n);
  int reps = 0;
  const auto start = Clock::now();
  auto now = start;
  do {
    std::memcpy(b.data(), a.data(), n * sizeof(Pixel));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
    ++reps;
    now = Clock::now();
  } while (now - start < std::chrono::milliseconds(50));
  return std::chrono::duration<double, std::nano>(now - start).count() / reps;
}

// Runs frames of `scene`; `step` changes it before each frame.
template <typename Step>
double run_frames(benchmark::State& state, Scene scene, Step step) {
  Renderer renderer;
  Image out;
  renderer.render(scene, out);
  const size_t pixels = out.pixels.size();
  const double copy = copy_ns(pixels);
  int64_t frame = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    step(scene, frame++);
    renderer.render(scene, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / frame;
  state.counters["ns_per_px"] = ns / pixels;
  state.counters["copy_ns_per_px"] = copy / pixels;
  state.counters["x_copy"] = ns / copy;
  return ns;
}

void BM_SliderGauge(benchmark::State& state) {
  const bool moving = state.range(0);
  run_frames(state, slider_gauge(), [moving](Scene& s, int64_t f) {
    if (!moving) return;
    for (size_t i = 1; i < s.elements.size(); ++i)
      s.elements[i].v.result = double((f * 97 + i * 3000) % 16384);
  });
}
BENCHMARK(BM_SliderGauge)->ArgName("moving")->Arg(0)->Arg(1);

void BM_InstrumentGauge(benchmark::State& state) {
  const bool moving = state.range(0);
  Scene scene = instrument_gauge();
  scene.lighting = state.range(1) ? Lighting::Night : Lighting::Day;
  const double ns = run_frames(state, scene, [moving](Scene& s, int64_t f) {
    if (moving) move_instrument(s, f);
  });
  if (moving && scene.lighting == Lighting::Day) {
    const double pixman = pixman_ns(scene);
    state.counters["x_pixman"] = ns / pixman;
    g_turning_x_copy = state.counters["x_copy"];
    g_turning_x_pixman = ns / pixman;
  }
}
BENCHMARK(BM_InstrumentGauge)
    ->ArgNames({"moving", "night"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1});

// The peer: the moving instrument drawn by pixman alone.
void BM_InstrumentPixman(benchmark::State& state) {
  Scene scene = instrument_gauge();
  PixmanInstrument job(scene);
  int64_t frame = 0;
  for (auto _ : state) {
    move_instrument(scene, frame++);
    job.draw(scene);
    benchmark::DoNotOptimize(job.pixels());
  }
  const auto& face = *scene.elements[0].pictures[0];
  state.counters["ns_per_px"] = benchmark::Counter(
      double(face.width()) * face.height(),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstrumentPixman);

void BM_Copy(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  std::vector<Pixel> a(n, 0x12345678), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * sizeof(Pixel));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_px"] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Copy)->Arg(303 * 436)->Arg(294 * 315);

}  // namespace
}  // namespace core

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (core::g_turning_x_copy > 0)
    std::printf("gauge_core_bench: turning_x_copy=%.2f turning_x_pixman=%.3f\n",
                core::g_turning_x_copy, core::g_turning_x_pixman);
  return 0;
}
