#include "host/core/render_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/core/pixel_ops.h"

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

// A result × scale as a whole pixel offset; nothing for NaN, infinities and offsets so large
// that the picture is far off the gauge.
std::optional<int64_t> pixel_offset(const Axis& axis) {
  const double d = std::round(axis.result * axis.scale);
  if (!(std::abs(d) < 1e9)) return std::nullopt;
  return int64_t(d);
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

Light element_light(const Element& element, Lighting lighting) {
  if (lighting == Lighting::Day) return Light::Day;
  return element.flags & gauge::image_flags::kBright ? Light::Lit : Light::Dim;
}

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

std::optional<Placement> placement(const Element& e) {
  const auto& pics = e.pictures;
  switch (gauge::draw_of(e.kind)) {
    case gauge::Draw::Placed:
      if (pics.empty()) return std::nullopt;
      return Placement{&pics[0], e.position.x, e.position.y};
    case gauge::Draw::Shifted: {
      const auto dx = pixel_offset(e.h), dy = pixel_offset(e.v);
      if (pics.empty() || !dx || !dy) return std::nullopt;
      return Placement{&pics[0], e.position.x + *dx, e.position.y + *dy};
    }
    case gauge::Draw::Chosen: {
      const double k = std::round(e.result);  // NaN fails both tests
      if (!(k >= 0 && k < double(pics.size()))) return std::nullopt;
      return Placement{&pics[size_t(k)], e.position.x, e.position.y};
    }
    default: return std::nullopt;
  }
}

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

MaskRuns::MaskRuns(const RgbImage& mask) {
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

}  // namespace core
