// Frame cost of the compositor on gauges shaped like the panel's largest ones, in nanoseconds per
// output pixel and as a multiple of a plain copy of the same number of RGBA pixels, measured in
// the same run. The goal is a whole frame within 4 copies.
//
// "steady" frames repeat the previous frame's results (the usual case: a gauge redrawn while
// nothing moves); "moving" frames change every needle, slider and sprite result each time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "host/core/render.h"

namespace core {
namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<const Picture> make(const RgbImage& img) { return std::make_shared<const Picture>(img); }

RgbImage face(int w, int h) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.at(x, y) = {uint8_t(30 + (x * 7 + y * 3) % 40), uint8_t(32 + y % 30), uint8_t(36 + x % 25)};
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
      img.at(x, y) = y < n / 2 ? Rgb{40, 110, uint8_t(190 + y % 40)} : Rgb{110, 70, uint8_t(30 + y % 20)};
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
      img.at(x, y) = r < 112 ? Rgb{1, 1, 1} : r < 146 ? Rgb{uint8_t(60 + r / 4), 62, 66} : Rgb{0, 0, 0};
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
void run_frames(benchmark::State& state, Scene scene, Step step) {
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
}

void steady(Scene&, int64_t) {}

void BM_SliderGauge(benchmark::State& state) {
  const bool moving = state.range(0);
  run_frames(state, slider_gauge(), [moving](Scene& s, int64_t f) {
    if (!moving) return;
    for (size_t i = 1; i < s.elements.size(); ++i) s.elements[i].v.result = double((f * 97 + i * 3000) % 16384);
  });
}
BENCHMARK(BM_SliderGauge)->ArgName("moving")->Arg(0)->Arg(1);

void BM_InstrumentGauge(benchmark::State& state) {
  const bool moving = state.range(0);
  Scene scene = instrument_gauge();
  scene.lighting = state.range(1) ? Lighting::Night : Lighting::Day;
  run_frames(state, scene, [moving](Scene& s, int64_t f) {
    if (!moving) return;
    const double t = double(f % 64);
    s.elements[1].rotation.result = -30 + t;
    s.elements[1].v.result = t * 0.1;
    s.elements[2].result = 37 + t;
    s.elements[3].result = 137 - t * 2;
  });
}
BENCHMARK(BM_InstrumentGauge)->ArgNames({"moving", "night"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

void BM_Copy(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  std::vector<Pixel> a(n, 0x12345678), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * sizeof(Pixel));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_px"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_Copy)->Arg(303 * 436)->Arg(294 * 315);

}  // namespace
}  // namespace core

BENCHMARK_MAIN();
