#include "host/core/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "host/core/pixel_ops.h"
#include "host/core/render_rules.h"
#include "host/core/render_sampler.h"
#include "host/core/workers.h"

namespace core {

namespace {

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

// Adds a run of a layer to `runs`, joined to the one before when both are opaque and touch, so
// that opaque stretches are copied in one piece.
void add_run(std::vector<Layer::Run>& runs, const Layer::Run& run) {
  if (run.opaque && !runs.empty() && runs.back().opaque && runs.back().y == run.y &&
      runs.back().x1 == run.x0)
    runs.back().x1 = run.x1;
  else
    runs.push_back(run);
}

// Adds the runs of [x0, x1) of a layer row: opaque stretches, partly covered ones, and
// nothing for transparent pixels.
void add_runs(const Layer& layer, std::vector<Layer::Run>& runs, int row, int x0, int x1) {
  const Pixel* p = &layer.pixels[size_t(row) * layer.width];
  for (int x = x0; x < x1;) {
    const int start = x;
    if (p[x] >= 0xFF000000u) {
      while (x < x1 && p[x] >= 0xFF000000u) ++x;
      add_run(runs, {row, start, x, true});
    } else if (p[x] >= 0x01000000u) {
      while (x < x1 && p[x] >= 0x01000000u && p[x] < 0xFF000000u) ++x;
      add_run(runs, {row, start, x, false});
    } else {
      ++x;
    }
  }
}

// Lays runs of a layer (all of them inside the canvas) over the canvas.
void composite(const Layer& layer, std::span<const Layer::Run> runs, Image& canvas) {
  for (const auto& run : runs) {
    Pixel* dst = &canvas.pixels[size_t(layer.y0 + run.y) * canvas.width + layer.x0 + run.x0];
    const Pixel* src = &layer.pixels[size_t(run.y) * layer.width + run.x0];
    const int n = run.x1 - run.x0;
    if (run.opaque) {
      std::memcpy(dst, src, size_t(n) * sizeof(Pixel));
    } else {
      for (int i = 0; i < n; ++i) dst[i] = premultiplied_top_over(src[i], dst[i]);
    }
  }
}

// The runs of a layer on canvas rows [y0, y1) (a layer's runs are in row order).
std::span<const Layer::Run> runs_of_rows(const Layer& layer, int64_t y0, int64_t y1) {
  auto before = [](const Layer::Run& r, int64_t y) { return r.y < y; };
  const auto a = std::lower_bound(layer.runs.begin(), layer.runs.end(), y0 - layer.y0, before);
  const auto b = std::lower_bound(a, layer.runs.end(), y1 - layer.y0, before);
  return {a, b};
}

// An unturned picture with its top-left corner at (x, y): its opaque runs on canvas rows
// [y0, y1), clipped.
void place(const Picture& pic, Light light, int64_t x, int64_t y, Image& canvas, int64_t y0,
           int64_t y1) {
  const Pixel* base = pic.padded(light);
  const int64_t row0 = std::max<int64_t>({0, -y, y0 - y});
  const int64_t row1 = std::min<int64_t>({pic.height(), canvas.height - y, y1 - y});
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

// A picture the size of the canvas whose copy onto it waits for the element after it, which
// copies only the parts that it does not cover itself: pixel (x, y) at rows[y * stride + x].
struct Backdrop {
  const Pixel* rows = nullptr;
  int stride = 0;

  // Copies [x0, x1) of canvas row y.
  void lay(Image& canvas, int64_t y, int64_t x0, int64_t x1) const {
    if (x0 < x1)
      std::memcpy(&canvas.pixels[size_t(y) * canvas.width + x0], rows + y * stride + x0,
                  size_t(x1 - x0) * sizeof(Pixel));
  }
};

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
  bool built = false;  // the layer holds the element drawn for the key
  LayerKey key;
  std::shared_ptr<const Picture> picture, mask;  // keep the key's pictures alive
  Layer layer;
};

// Sizes the layer to the rectangle (its pixels are only read inside its runs).
void set_rect(Layer& layer, const Rect& r) {
  layer.x0 = r.x0, layer.y0 = r.y0;
  layer.width = r.empty() ? 0 : r.x1 - r.x0, layer.height = r.empty() ? 0 : r.y1 - r.y0;
  layer.pixels.resize(size_t(layer.width) * layer.height);
  layer.runs.clear();
}

// Where a turned element's pixels go: into its layer, kept for the frames after (the runs of
// the rows drawn go to `runs`)...
struct IntoLayer {
  Layer& layer;
  std::vector<Layer::Run>& runs;

  // n samples of canvas row y from x on.
  void samples(const Sampler& sampler, int64_t y, int64_t x, int n) {
    const int row = int(y - layer.y0), x0 = int(x - layer.x0);
    if (sampler.sample(y, x, n, &layer.pixels[size_t(row) * layer.width + x0]))
      add_run(runs, {row, x0, x0 + n, true});
    else
      add_runs(layer, runs, row, x0, x0 + n);
  }
  // n opaque pixels at canvas row y from x on.
  void paint(int64_t y, int64_t x, int n, const Pixel* src) {
    const int row = int(y - layer.y0), x0 = int(x - layer.x0);
    std::memcpy(&layer.pixels[size_t(row) * layer.width + x0], src, size_t(n) * sizeof(Pixel));
    add_run(runs, {row, x0, x0 + n, true});
  }
};

// ...or straight onto the canvas, as compositing the layer would lay them, through a row of
// scratch (as wide as the canvas): a frame whose inputs moved spares the copy through the layer.
struct OntoCanvas {
  Image& canvas;
  std::vector<Pixel>& scratch;

  void samples(const Sampler& sampler, int64_t y, int64_t x, int n) {
    // Samples that are opaque for certain go straight into the canvas; the rest through the
    // scratch row, laid over what is there.
    int64_t a = x, b = x + n - 1;
    sampler.clip_opaque(y, a, b);
    if (a > b) return over(sampler, y, x, n);
    if (a > x) over(sampler, y, x, int(a - x));
    sampler.sample(y, a, int(b + 1 - a), &canvas.pixels[size_t(y) * canvas.width + a]);
    if (b + 1 < x + n) over(sampler, y, b + 1, int(x + n - b - 1));
  }
  void over(const Sampler& sampler, int64_t y, int64_t x, int n) {
    Pixel* dst = &canvas.pixels[size_t(y) * canvas.width + x];
    if (sampler.sample(y, x, n, scratch.data())) {
      std::memcpy(dst, scratch.data(), size_t(n) * sizeof(Pixel));
      return;
    }
    for (int i = 0; i < n; ++i) dst[i] = premultiplied_top_over(scratch[i], dst[i]);
  }
  void paint(int64_t y, int64_t x, int n, const Pixel* src) {
    std::memcpy(&canvas.pixels[size_t(y) * canvas.width + x], src, size_t(n) * sizeof(Pixel));
  }
};

// A needle, or a sprite without mask: the turned picture over its footprint `r`, on canvas rows
// [y0, y1).
template <typename Sink>
void draw_turned(const Sampler& sampler, const Rect& r, int64_t y0, int64_t y1, Sink sink) {
  for (int64_t y = std::max<int64_t>(r.y0, y0); y < std::min<int64_t>(r.y1, y1); ++y) {
    int64_t lo = r.x0, hi = r.x1 - 1;
    sampler.clip(y, lo, hi);
    if (lo <= hi) sink.samples(sampler, y, lo, int(hi + 1 - lo));
  }
}

// The canvas rectangle of a mask with its top-left at `at`.
Rect mask_rect(const Picture& mask, Point at, const Image& canvas) {
  const int64_t mx = at.x, my = at.y;
  return {int(std::clamp<int64_t>(mx, 0, canvas.width)),
          int(std::clamp<int64_t>(my, 0, canvas.height)),
          int(std::clamp<int64_t>(mx + mask.width(), 0, canvas.width)),
          int(std::clamp<int64_t>(my + mask.height(), 0, canvas.height))};
}

// The sprite seen through its mask, over the mask's rectangle `r`, on canvas rows [y0, y1):
// where the mask is pure black nothing, where it is (1, 1, 1) the sprite, elsewhere the mask
// itself. Outside the mask's rectangle the sprite is hidden too. A backdrop, when given, is laid
// first where neither the mask's paint nor samples opaque for certain will cover it (when the
// sprite moves, that spares copying most of the gauge's face twice).
template <typename Sink>
void draw_masked(const Sampler& sampler, const Picture& mask, const MaskRuns& mask_runs,
                 Light light, Point mask_at, const Rect& r, Image& canvas, const Backdrop* below,
                 int64_t y0, int64_t y1, Sink sink) {
  const int64_t mx = mask_at.x, my = mask_at.y;
  for (int64_t y = y0; y < y1; ++y) {
    if (y < r.y0 || y >= r.y1 || r.empty()) {
      if (below) below->lay(canvas, y, 0, canvas.width);
      continue;
    }
    const int64_t mask_row = y - my;
    int64_t lo = r.x0, hi = r.x1 - 1;
    sampler.clip(y, lo, hi);
    const uint32_t k0 = mask_runs.row[mask_row], k1 = mask_runs.row[mask_row + 1];
    // The run on the canvas, clipped to the rectangle, and for the window also to the sprite.
    auto clipped = [&](const MaskRuns::Run& run, int64_t& a, int64_t& b) {
      a = std::max<int64_t>(mx + run.x0, r.x0);
      b = std::min<int64_t>(mx + run.x1, r.x1) - 1;
      if (run.window) a = std::max(a, lo), b = std::min(b, hi);
    };
    if (below) {
      int64_t x = 0;  // laid up to here
      for (uint32_t k = k0; k < k1; ++k) {
        int64_t a, b;
        clipped(mask_runs.runs[k], a, b);
        if (mask_runs.runs[k].window) sampler.clip_opaque(y, a, b);
        if (a > b) continue;
        below->lay(canvas, y, x, a);
        x = b + 1;
      }
      below->lay(canvas, y, x, canvas.width);
    }
    const Pixel* paint = mask.padded(light) + (mask_row + 1) * mask.stride() + 1;
    for (uint32_t k = k0; k < k1; ++k) {
      const auto& run = mask_runs.runs[k];
      int64_t a, b;
      clipped(run, a, b);
      if (a > b) continue;
      if (run.window)
        sink.samples(sampler, y, a, int(b + 1 - a));
      else
        sink.paint(y, a, int(b + 1 - a), paint + (a - mx));
    }
  }
}

// One step of drawing a frame, worked out before any pixel is drawn so that the steps can be
// done for bands of canvas rows apart, each band's rows in the frame's order.
struct Step {
  enum Kind { Clear, Lay, Place, Composite, Turned, Masked } kind;
  Backdrop backdrop{};  // Lay; Masked, when `below`: laid where the sprite leaves it showing
  bool below = false;
  const Picture* picture = nullptr;  // Place
  const Picture* mask = nullptr;     // Masked
  const MaskRuns* mask_runs = nullptr;
  Light light{};
  int64_t x = 0, y = 0;            // Place: the top-left corner
  Point mask_at{};                 // Masked
  Rect rect{};                     // Turned, Masked: the canvas pixels that may be drawn
  std::optional<Sampler> sampler;  // Turned, Masked
  // Composite: its layer; Turned, Masked: the layer built, or none when drawn onto the canvas.
  Layer* layer = nullptr;
  int build = -1;  // a layer built in this frame: its place in each band's runs
};

// Canvas rows [y0, y1) drawn by one thread: its scratch row and the runs of those rows of each
// layer built in the frame.
struct Band {
  int y0 = 0, y1 = 0;
  std::vector<Pixel> scratch;
  std::vector<std::vector<Layer::Run>> runs;
};

void draw_band(const std::vector<Step>& steps, Image& canvas, Band& band) {
  const int64_t y0 = band.y0, y1 = band.y1;
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Clear:
        std::fill(canvas.pixels.begin() + y0 * canvas.width,
                  canvas.pixels.begin() + y1 * canvas.width, 0);
        break;
      case Step::Lay:
        for (int64_t y = y0; y < y1; ++y) s.backdrop.lay(canvas, y, 0, canvas.width);
        break;
      case Step::Place: place(*s.picture, s.light, s.x, s.y, canvas, y0, y1); break;
      case Step::Composite:
        composite(*s.layer,
                  s.build >= 0 ? std::span<const Layer::Run>(band.runs[size_t(s.build)])
                               : runs_of_rows(*s.layer, y0, y1),
                  canvas);
        break;
      case Step::Turned:
      case Step::Masked: {
        auto draw = [&](auto sink) {
          if (s.kind == Step::Turned)
            draw_turned(*s.sampler, s.rect, y0, y1, sink);
          else
            draw_masked(*s.sampler, *s.mask, *s.mask_runs, s.light, s.mask_at, s.rect, canvas,
                        s.below ? &s.backdrop : nullptr, y0, y1, sink);
        };
        if (s.layer)
          draw(IntoLayer{*s.layer, band.runs[size_t(s.build)]});
        else
          draw(OntoCanvas{canvas, band.scratch});
        break;
      }
    }
  }
}

}  // namespace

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
  return a.lighting == b.lighting && std::equal(a.elements.begin(), a.elements.end(),
                                                b.elements.begin(), b.elements.end(), same);
}

struct Renderer::State {
  std::vector<Slot> slots;  // one per element of the chain
  std::vector<Step> steps;  // the frame's, kept for their storage
  std::vector<Band> bands;
  // Pictures redone for elements whose Transparent flag differs from their picture's: the
  // picture (held to know when nobody else does) and its redone one.
  using Redone = std::pair<std::shared_ptr<const Picture>, std::shared_ptr<const Picture>>;
  std::map<const Picture*, Redone> other_transparency;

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
    std::erase_if(other_transparency,
                  [](const auto& e) { return e.second.first.use_count() == 1; });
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

  // The frame's steps first, with every decision about layers; the pixels after.
  std::vector<Step>& steps = st.steps;
  steps.clear();
  std::vector<Slot*> builds;  // the slots whose layers are built in this frame
  int64_t samples = 0;        // the pixels that the turned elements may sample, roughly
  // A root that covers the canvas is copied whole, transparent pixels included, before the
  // next element is drawn, or by that element where it leaves it showing.
  std::optional<Backdrop> root_copy;
  auto lay_root = [&] {
    if (root_copy) steps.push_back({.kind = Step::Lay, .backdrop = *root_copy});
    root_copy.reset();
  };
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    const Light light = element_light(e, scene.lighting);
    const gauge::Draw draw_rule = gauge::draw_of(e.kind);
    const bool turned = draw_rule == gauge::Draw::Turned, masked = draw_rule == gauge::Draw::Masked;
    if (!masked) lay_root();
    if (const auto at = placement(e)) {
      const auto pic = st.matching(*at->picture, e.flags);
      if (i == 0 && pic && at->x == 0 && at->y == 0 && pic->width() == out.width &&
          pic->height() == out.height) {
        root_copy = Backdrop{pic->padded(light) + pic->stride() + 1, pic->stride()};
        continue;
      }
      if (i == 0) steps.push_back({.kind = Step::Clear});
      if (pic)
        steps.push_back(
            {.kind = Step::Place, .picture = pic.get(), .light = light, .x = at->x, .y = at->y});
      continue;
    }
    if (i == 0) steps.push_back({.kind = Step::Clear});
    if (!turned && !masked) continue;
    if (e.pictures.empty() || !e.pictures[0]) continue;

    LayerKey key{e.kind, nullptr, nullptr, light, out.width, out.height, e.position, e.offset};
    if (turned) {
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
    const auto mask = masked && e.pictures.size() > 1 ? e.pictures[1] : nullptr;
    key.picture = pic.get();
    key.mask = mask.get();

    // A layer is built when an element's inputs stay for a second frame; while they keep
    // moving, the element is drawn straight onto the canvas.
    Slot& slot = st.slots[i];
    const bool again = slot.valid && slot.key == key;
    if (again && slot.built) {
      lay_root();
      steps.push_back({.kind = Step::Composite, .layer = &slot.layer});
      continue;
    }
    const Affine map = turned ? needle_map(e.offset, e.position, key.p[0])
                              : sprite_map(*pic, e.offset, key.p[0], key.p[1], key.p[2]);
    Step draw{.kind = Step::Turned, .light = light, .sampler = Sampler(*pic, light, map)};
    if (mask) {
      draw.kind = Step::Masked;
      draw.mask = mask.get();
      draw.mask_runs = &st.mask_runs(mask);
      draw.mask_at = e.position;
      draw.rect = mask_rect(*mask, e.position, out);
      if (again) lay_root();
      if (root_copy) draw.backdrop = *root_copy, draw.below = true;
      root_copy.reset();
    } else {
      lay_root();
      draw.rect = footprint(map, pic->width(), pic->height(), out.width, out.height);
    }
    if (!draw.rect.empty())
      samples += int64_t(draw.rect.x1 - draw.rect.x0) * (draw.rect.y1 - draw.rect.y0);
    if (again) {
      set_rect(slot.layer, draw.rect);
      draw.layer = &slot.layer;
      draw.build = int(builds.size());
      builds.push_back(&slot);
      steps.push_back(draw);
      steps.push_back({.kind = Step::Composite, .layer = &slot.layer, .build = draw.build});
    } else {
      steps.push_back(draw);
      slot = {true, false, key, pic, mask, std::move(slot.layer)};
    }
  }
  lay_root();

  // Frames with much to sample are drawn in bands of rows on the shared threads, a few bands a
  // thread so that those of a busy part of the gauge are shared out too; the others on this one.
  constexpr int kBandsPerThread = 3, kLeastRows = 8;
  int bands = 1;
  if (samples >= kWorthSharing && out.height >= 2 * kLeastRows)
    if (const int threads = sharing_threads(); threads > 1)
      bands = std::min(threads * kBandsPerThread, out.height / kLeastRows);
  if (st.bands.size() < size_t(bands)) st.bands.resize(size_t(bands));
  for (int k = 0; k < bands; ++k) {
    Band& band = st.bands[size_t(k)];
    band.y0 = int(int64_t(out.height) * k / bands);
    band.y1 = int(int64_t(out.height) * (k + 1) / bands);
    band.scratch.resize(size_t(out.width));
    band.runs.resize(builds.size());
    for (auto& r : band.runs) r.clear();
  }
  if (bands == 1)
    draw_band(steps, out, st.bands[0]);
  else
    workers().run(bands, [&](int k) { draw_band(steps, out, st.bands[size_t(k)]); });
  for (size_t b = 0; b < builds.size(); ++b) {
    auto& runs = builds[b]->layer.runs;
    for (int k = 0; k < bands; ++k) {
      const auto& band = st.bands[size_t(k)].runs[b];
      runs.insert(runs.end(), band.begin(), band.end());
    }
    builds[b]->built = true;
  }
  st.forget_unused();
}

Image render(const Scene& scene) {
  Image out;
  Renderer().render(scene, out);
  return out;
}

}  // namespace core
