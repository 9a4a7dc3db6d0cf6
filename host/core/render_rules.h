// The renderer's drawing rules, apart from how it samples and composes: where an element drawn
// without turning lands, the maps of turned ones (needle and sprite), the canvas pixels a map can
// touch, and the runs of a sprite's mask. The lights of a picture are its constructor's, in
// render_rules.cpp; the needle's angle is the record format's rule (framework/format.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/core/render.h"

namespace core {

// Where a canvas pixel's centre falls in a picture: source = m * (gauge point) + t, both in
// continuous coordinates (pixel (x, y) covers [x, x + 1) × [y, y + 1)).
struct Affine {
  double m[2][2];
  double t[2];
};

struct Rect {
  int x0, y0, x1, y1;  // [x0, x1) × [y0, y1)
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The canvas pixels that the picture can touch under the map (one pixel of margin for the
// smooth edge), or an empty rectangle.
Rect footprint(const Affine& a, int w, int h, int canvas_w, int canvas_h);

// The picture and top-left corner of an element that is drawn without turning (StaticImage,
// Slider, Icon); nothing when it is not drawn.
struct Placement {
  const std::shared_ptr<const Picture>* picture;
  int64_t x, y;
};
std::optional<Placement> placement(const Element& e);

// A needle's map: its pivot pixel on the centre of its position pixel, turned by `angle`.
Affine needle_map(Point pivot_in_bitmap, Point position, double angle);
// A sprite's map: its centre pixel on its centre point, shifted and turned anticlockwise.
Affine sprite_map(const Picture& pic, Point centre, double h, double v, double degrees);

// The stretches of a mask's rows that are not pure black: either its near-black window, or
// its own paint.
struct MaskRuns {
  struct Run {
    int x0, x1;
    bool window;
  };
  std::vector<Run> runs;
  std::vector<uint32_t> row{0};  // runs of row y: [row[y], row[y + 1])

  explicit MaskRuns(const RgbImage& mask);
};

}  // namespace core
