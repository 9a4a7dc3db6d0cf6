// The workbench's drawing rules, applied to a neutral description of one frame of a gauge.
//
// A Scene is a gauge's element chain in drawing order, each element with its prepared pictures
// and the results of its value callbacks. The Renderer draws it into an RGBA image the size of
// the root (first) element's picture; pixels that no element draws stay transparent.
//
// Points: an integer point (x, y), on the gauge or inside a bitmap, means the centre of pixel
// (x, y). A needle's pivot pixel lands on the centre of its position pixel; a sprite's centre
// pixel (width / 2, height / 2), integer division, lands on its centre point. Angles are screen
// directions: a needle's 0 points along +x and grows clockwise (y points down), as atan2(dy, dx)
// gives it; a sprite's rotation is in degrees, positive anticlockwise on screen.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/format.h"
#include "host/core/image.h"

namespace core {

using gauge::ElementKind;
using gauge::Mark;
using gauge::Point;

// How an element's pictures are drawn: as they are by day; at night lit (Bright elements) or
// dimmed (the others).
enum class Light { Day, Lit, Dim };

// A decoded bitmap prepared once for drawing: its pixels premultiplied, pure black made
// transparent when `transparent`, in each of the three lights, with the opaque runs of each row.
class Picture {
 public:
  explicit Picture(RgbImage source, bool transparent = true);

  int width() const { return source_.width; }
  int height() const { return source_.height; }
  bool transparent() const { return transparent_; }
  const RgbImage& source() const { return source_; }

  // Premultiplied pixels in `light`, inside a one-pixel transparent border, so that smooth
  // sampling needs no bounds checks near the edges: pixel (x, y) is at [(y + 1) * stride() + x +
  // 1].
  const Pixel* padded(Light light) const { return lit_[int(light)].data(); }
  int stride() const { return source_.width + 2; }

  struct Run {
    int x0, x1;  // [x0, x1) of a row is opaque
  };
  std::span<const Run> runs(int y) const {
    return std::span(runs_).subspan(row_runs_[y], row_runs_[y + 1] - row_runs_[y]);
  }

 private:
  RgbImage source_;
  bool transparent_;
  std::vector<Pixel> lit_[3];
  std::vector<Run> runs_;
  std::vector<uint32_t> row_runs_;  // runs of row y: [row_runs_[y], row_runs_[y + 1])
};

// One driven axis: the callback's result and the record's scale (pixels, or degrees for a
// sprite's rotation, per unit of the result).
struct Axis {
  double result = 0, scale = 0;
};

struct Element {
  ElementKind kind = ElementKind::StaticImage;
  uint32_t flags = gauge::image_flags::kTransparent;  // Transparent and Bright matter here
  Point position;  // StaticImage, Slider, Icon: top-left; Needle: the pivot on
                   // the gauge; Sprite: top-left of the mask
  Point offset;    // Needle: the pivot inside its bitmap; Sprite: its centre point
  // StaticImage, Slider, Needle: one picture. Icon: its pictures in order. Sprite: the sprite
  // and, if it has one, its mask.
  std::vector<std::shared_ptr<const Picture>> pictures;
  double result = 0;              // Needle, Icon
  std::vector<Mark> calibration;  // Needle: rows in stored order
  Axis h, v;                      // Slider, Sprite: horizontal and vertical shift
  Axis rotation;                  // Sprite
};

enum class Lighting { Day, Night };

struct Scene {
  std::vector<Element> elements;  // chain order: each element is drawn over the ones before
  Lighting lighting = Lighting::Day;
};

// True when the two scenes are drawn alike for certain: the same elements, pictures and inputs.
// (A NaN input counts as a change.)
bool same_drawing(const Scene& a, const Scene& b);

// The light an element is drawn in.
Light element_light(const Element& element, Lighting lighting);

// Draws frames. A Renderer keeps each turned element (needle, sprite) drawn once its inputs stay
// the same for a second frame (while they move, it draws them straight onto the canvas), so keep
// one per gauge instance; an unchanged gauge then costs little more than copying its pixels. The
// output is the same as from a fresh Renderer.
class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;

  // Draws the scene into `out`, which is resized to the root picture's size (reusing its
  // storage); an empty scene or a root without picture gives an empty image.
  void render(const Scene& scene, Image& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One frame with a fresh Renderer.
Image render(const Scene& scene);

}  // namespace core
