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

#include "host/core/image.h"

namespace core {

// Image flags of an element record.
inline constexpr uint32_t kTransparent = 0x01;  // pure black pixels are not drawn
inline constexpr uint32_t kErase = 0x02;        // no visible effect here
inline constexpr uint32_t kBright = 0x04;       // drawn lit at night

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
  // sampling needs no bounds checks near the edges: pixel (x, y) is at [(y + 1) * stride() + x + 1].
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

struct Point {
  int x = 0, y = 0;
  friend bool operator==(Point, Point) = default;
};

// One row of a needle's calibration table: the gauge point the needle points at for `value`.
struct CalibrationRow {
  int x = 0, y = 0;
  double value = 0;
};

// One driven axis: the callback's result and the record's scale (pixels, or degrees for a
// sprite's rotation, per unit of the result).
struct Axis {
  double result = 0, scale = 0;
};

// Element kinds, numbered as in the element records.
enum class Kind : uint32_t { StaticImage = 0, Needle = 1, Slider = 3, Icon = 4, Sprite = 6 };

struct Element {
  Kind kind = Kind::StaticImage;
  uint32_t flags = kTransparent;  // image flags; Transparent and Bright matter here
  Point position;                 // StaticImage, Slider, Icon: top-left; Needle: the pivot on
                                  // the gauge; Sprite: top-left of the mask
  Point offset;                   // Needle: the pivot inside its bitmap; Sprite: its centre point
  // StaticImage, Slider, Needle: one picture. Icon: its pictures in order. Sprite: the sprite
  // and, if it has one, its mask.
  std::vector<std::shared_ptr<const Picture>> pictures;
  double result = 0;                        // Needle, Icon
  std::vector<CalibrationRow> calibration;  // Needle: rows in stored order
  Axis h, v;                                // Slider, Sprite: horizontal and vertical shift
  Axis rotation;                            // Sprite
};

enum class Lighting { Day, Night };

struct Scene {
  std::vector<Element> elements;  // chain order: each element is drawn over the ones before
  Lighting lighting = Lighting::Day;
};

// The screen direction (radians, see above) in which a needle pivoted at `pivot` points for
// `value`: the rows taken in order of value, clamped to the lowest and the highest row, linear
// in value between neighbouring rows along the shorter arc; a table of only two rows turns
// clockwise from the lower to the higher row, however far that is. NaN for a NaN value or a
// table without rows.
double needle_angle(std::span<const CalibrationRow> rows, Point pivot, double value);

// The light an element is drawn in.
Light element_light(const Element& element, Lighting lighting);

// Draws frames. A Renderer keeps each turned element (needle, sprite) from the previous frame
// while its inputs stay the same, so keep one per gauge instance; an unchanged gauge then costs
// little more than copying its pixels. The output is the same as from a fresh Renderer.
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
