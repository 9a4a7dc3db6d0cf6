// The "pictures" group: every bitmap the elements name, decoded from the module's resources as
// the renderer reads them, with the masks, sizes and placement the drawing relies on. The module
// is loaded and its records validated; nothing of it is called.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "host/core/dark_edges.h"
#include "host/core/dib.h"
#include "host/core/text.h"
#include "host/win32/check/check.h"
#include "host/win32/kinds.h"

namespace host::check {

namespace {

using core::printf_text;

constexpr core::Rgb kBlack{0, 0, 0};       // transparent
constexpr core::Rgb kMaskWindow{1, 1, 1};  // where a mask lets its sprite show

struct Rect {
  int64_t x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
  bool inside(const Rect& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

class PictureCheck {
 public:
  PictureCheck(Group& g, const Module& m) : g_(g), m_(m) {}

  void gauge(const gauge::GaugeHeader* header) {
    gauge_ = std::string("gauge ") + header->name;
    number_ = 0;
    background_.reset();
    element(header->root[0]);
  }

  std::string summary() const {
    std::string s = printf_text("%zu bitmap%s decode%s", decoded_.size(),
                                decoded_.size() == 1 ? "" : "s", decoded_.size() == 1 ? "s" : "");
    if (masks_)
      s += printf_text("; %u sprite mask%s with a window", masks_, masks_ == 1 ? "" : "s");
    if (!sizes_.empty()) s += "; every element within its background (" + sizes_ + ")";
    return s;
  }

 private:
  // Bitmap `id` decoded, or null after a finding at `where`.
  const core::RgbImage* bitmap(const std::string& where, uint32_t id, const char* missing) {
    auto it = decoded_.find(id);
    if (it == decoded_.end()) {
      std::optional<core::DibResult> dib = module_bitmap(m_, id);
      std::string error = !dib ? missing + held() : dib->error;
      core::RgbImage image = dib ? std::move(dib->image) : core::RgbImage{};
      it = decoded_.emplace(id, Decoded{std::move(image), std::move(error)}).first;
    }
    if (!it->second.error.empty()) {
      if (told_.insert(where).second) g_.fail(where, it->second.error);
      return nullptr;
    }
    return &it->second.image;
  }

  // What the module holds, for a finding of a bitmap it lacks: a mistyped id shows among them.
  std::string held() const {
    const std::vector<uint32_t> ids = module_bitmap_ids(m_);
    if (ids.empty()) return " (it holds no bitmap)";
    constexpr size_t kListed = 8;
    std::string s = " (it holds ";
    for (size_t i = 0; i < std::min(ids.size(), kListed); ++i)
      s += printf_text("%s0x%x", i ? ", " : "", unsigned(ids[i]));
    if (ids.size() > kListed) s += printf_text(" and %zu more", ids.size() - kListed);
    return s + ")";
  }

  // An element's picture at (x, y) lies within the background; overhanging is allowed, since
  // panels sometimes do it on purpose, but what lies outside is not drawn.
  void placed(const std::string& where, const Rect& r) {
    if (!background_ || r.inside(*background_)) return;
    g_.warn(where,
            printf_text("it spans (%lld, %lld) to (%lld, %lld), past the %lld x %lld background: "
                        "what lies outside is not drawn",
                        (long long)r.x0, (long long)r.y0, (long long)r.x1, (long long)r.y1,
                        (long long)background_->x1, (long long)background_->y1));
  }

  // Art drawn with transparency whose anti-aliased edges were flattened onto black: once a
  // bitmap.
  void halo(const std::string& where, uint32_t id, const gauge::ElementHeader* e,
            const core::RgbImage& p) {
    if (!(e->image_flags & gauge::image_flags::kTransparent) || !haloed_.insert(id).second) return;
    const core::DarkEdges d = core::dark_edges(p);
    if (!d.halo()) return;
    g_.warn(where, printf_text("its anti-aliased edges were flattened onto black: %zu of its %zu "
                               "edge pixels are darker copies of the colour inside them",
                               d.dark, d.edges) +
                       ", a dark halo around the art on the panel. Save the art with its "
                       "transparency (a PNG with alpha), whose edges then keep their own colour, "
                       "or list it as ID=FILE:onto=RRGGBB in gauge_module()'s BITMAPS to blend "
                       "them onto the colour the art lies on");
  }

  static Rect at(gauge::Point p, const core::RgbImage& image) {
    return {p.x, p.y, int64_t(p.x) + image.width, int64_t(p.y) + image.height};
  }

  void element(const gauge::ElementHeader* e) {
    const std::string label =
        gauge_ + printf_text(", element %zu (%s)", ++number_, kind_name(e->kind));
    const uint32_t id = e->bitmap_id;
    const std::string own = label + printf_text(": bitmap 0x%x", unsigned(id));
    constexpr const char* kMissing = "no such bitmap in the module";
    if (number_ == 1)
      if (auto* p = bitmap(own, id, kMissing)) background(own, e, *p);
    switch (gauge::draw_of(e->kind)) {
      case gauge::Draw::Chosen: {
        const uint32_t n = picture_count(e);
        for (uint32_t k = 0; k < n; ++k) {
          const std::string w = label + printf_text(": picture %u of %u (bitmap 0x%x)",
                                                    unsigned(k + 1), unsigned(n), unsigned(id + k));
          if (auto* p = bitmap(w, id + k, kMissing)) {
            placed(w, at(e->position, *p));
            halo(w, id + k, e, *p);
          }
        }
        break;
      }
      case gauge::Draw::Turned:
        if (auto* p = bitmap(own, id, kMissing)) {
          needle(label, e, *p);
          halo(own, id, e, *p);
        }
        break;
      case gauge::Draw::Masked:
        if (auto* p = bitmap(own, id, kMissing)) {
          halo(own, id, e, *p);
          const std::string where = label + printf_text(": mask (bitmap 0x%x)", unsigned(id + 1));
          if (auto* mask = bitmap(where, id + 1,
                                  "no such bitmap in the module: a sprite is seen through its "
                                  "mask, the bitmap whose id follows its own"))
            sprite_mask(where, e, *mask);
        }
        break;
      default:
        if (auto* p = bitmap(own, id, kMissing)) {
          placed(own, at(e->position, *p));
          halo(own, id, e, *p);
        }
        break;
    }
    if (e->children)
      for (auto** c = e->children; *c; ++c) element(*c);
  }

  // The gauge's first element sets the canvas: the renderer draws the gauge the size of its
  // picture.
  void background(const std::string& where, const gauge::ElementHeader* e,
                  const core::RgbImage& p) {
    background_ = Rect{0, 0, p.width, p.height};
    sizes_ += (sizes_.empty() ? "" : ", ") + printf_text("%d x %d", p.width, p.height);
    const bool transparent = e->image_flags & gauge::image_flags::kTransparent;
    if (transparent &&
        std::all_of(p.pixels.begin(), p.pixels.end(), [](core::Rgb c) { return c == kBlack; }))
      g_.warn(where,
              "every pixel is pure black, which is transparent: the background shows "
              "nothing (paint black as near-black (1, 1, 1))");
  }

  // A needle turns about its pivot, a point of its bitmap, laid on its position on the gauge.
  void needle(const std::string& label, const gauge::ElementHeader* e, const core::RgbImage& p) {
    const gauge::Point pivot = e->offset;
    if (pivot.x < 0 || pivot.y < 0 || pivot.x >= p.width || pivot.y >= p.height)
      g_.fail(label + ": pivot (offset)",
              printf_text(
                  "(%d, %d) lies outside its %d x %d bitmap: the needle turns about a point off "
                  "its picture",
                  int(pivot.x), int(pivot.y), p.width, p.height));
    // Pointing at each calibration row, the needle's painted pixels (pure black is
    // transparent) lie within the background.
    const bool transparent = e->image_flags & gauge::image_flags::kTransparent;
    Rect painted{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (!transparent || !(p.at(x, y) == kBlack))
          painted = {std::min<int64_t>(painted.x0, x), std::min<int64_t>(painted.y0, y),
                     std::max<int64_t>(painted.x1, x + 1), std::max<int64_t>(painted.y1, y + 1)};
    if (painted.x0 >= painted.x1) return;
    for (const gauge::Mark& row : calibration_marks(e)) {
      const double dx = double(row.x) - e->position.x, dy = double(row.y) - e->position.y;
      if (dx == 0 && dy == 0) continue;  // the records group tells of it
      const double angle = std::atan2(dy, dx), c = std::cos(angle), s = std::sin(angle);
      double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
      for (const int64_t cx : {painted.x0, painted.x1})
        for (const int64_t cy : {painted.y0, painted.y1}) {
          // A corner of the painted rectangle, from the pivot pixel's centre, turned.
          const double u = double(cx) - pivot.x - 0.5, v = double(cy) - pivot.y - 0.5;
          const double x = e->position.x + 0.5 + u * c - v * s;
          const double y = e->position.y + 0.5 + u * s + v * c;
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      // Half a pixel of slack for the smooth edge.
      const Rect reach{int64_t(std::floor(x0 + 0.5)), int64_t(std::floor(y0 + 0.5)),
                       int64_t(std::ceil(x1 - 0.5)), int64_t(std::ceil(y1 - 0.5))};
      if (background_ && !reach.inside(*background_)) {
        placed(label + printf_text(": bitmap 0x%x pointing at (%d, %d)", unsigned(e->bitmap_id),
                                   int(row.x), int(row.y)),
               reach);
        return;
      }
    }
  }

  // A sprite is drawn only through its mask, which lies with its top-left at the element's
  // position: the mask's rectangle is the sprite's frame on the gauge. Pure black hides the
  // sprite, near-black (1, 1, 1) is the window it shows through, and any other colour is the
  // mask's own paint over it. At rest the sprite's centre point should lie in the window.
  void sprite_mask(const std::string& where, const gauge::ElementHeader* e,
                   const core::RgbImage& mask) {
    Rect window{mask.width, mask.height, 0, 0};
    for (int y = 0; y < mask.height; ++y)
      for (int x = 0; x < mask.width; ++x)
        if (mask.at(x, y) == kMaskWindow)
          window = {std::min<int64_t>(window.x0, x), std::min<int64_t>(window.y0, y),
                    std::max<int64_t>(window.x1, x + 1), std::max<int64_t>(window.y1, y + 1)};
    if (window.x0 >= window.x1) {
      g_.fail(where, "it has no near-black (1, 1, 1) window: the sprite never shows");
      return;
    }
    ++masks_;
    placed(where, at(e->position, mask));
    const int64_t cx = int64_t(e->offset.x) - e->position.x;
    const int64_t cy = int64_t(e->offset.y) - e->position.y;
    if (cx < window.x0 || cy < window.y0 || cx >= window.x1 || cy >= window.y1)
      g_.warn(where,
              printf_text(
                  "the sprite's centre point (%d, %d) lies outside the mask's window, which "
                  "spans (%lld, %lld) to (%lld, %lld) on the gauge: at rest the sprite shows off "
                  "its window",
                  int(e->offset.x), int(e->offset.y), (long long)(window.x0 + e->position.x),
                  (long long)(window.y0 + e->position.y), (long long)(window.x1 + e->position.x),
                  (long long)(window.y1 + e->position.y)));
  }

  struct Decoded {
    core::RgbImage image;
    std::string error;
  };

  Group& g_;
  const Module& m_;
  std::map<uint32_t, Decoded> decoded_;
  std::set<std::string> told_;  // where a bitmap's fault was found
  std::set<uint32_t> haloed_;   // bitmaps looked at for a halo
  std::string gauge_;
  size_t number_ = 0;
  std::optional<Rect> background_;
  std::string sizes_;
  unsigned masks_ = 0;
};

void pictures_checks(Group& g, const std::string& path) {
  struct Loaded {
    Module m;
    ~Loaded() { close_module(m); }
  } loaded;
  try {
    loaded.m = open_module(path);
  } catch (const std::exception& e) {
    // The workbench's errors begin with the module's path.
    std::string why = e.what();
    if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
    g.fail("module", "not loaded: " + why);
    return;
  }
  PictureCheck check(g, loaded.m);
  for (const gauge::GaugeHeader* header : loaded.m.gauges) check.gauge(header);
  if (g.verdict == Verdict::Pass) g.reason = check.summary();
}

}  // namespace

Group check_pictures(const std::string& path) {
  Group g{"pictures"};
  pictures_checks(g, path);
  return g;
}

}  // namespace host::check
