// What every shipped module's turned artwork shares: the edges of needles and sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/win32/scene.h"
#include "tests/support.h"

namespace {

using test::shipped_modules;

double luminance(core::Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
constexpr double kPlainlyDarker = 48;  // luminance levels

struct Halo {
  int x, y;
  core::Rgb colour;
  double inside;  // luminance of the darkest inner neighbour
};

// The edge pixels of a picture (visible, next to a transparent pixel or the border) that are
// less than half as bright as the darkest of their inner neighbours (visible 8-neighbours that
// are not edge pixels themselves), and darker by more than kPlainlyDarker: a dark rim between
// a shape and what shows round it, such as an anti-aliased edge blended towards the
// transparent black, or a near-black outline. The second bound spares the shading of parts
// that are dark anyway, such as the rim of a hub cap.
std::vector<Halo> dark_halo(const core::RgbImage& img) {
  auto clear = [&](int x, int y) {
    return x < 0 || y < 0 || x >= img.width || y >= img.height || img.at(x, y) == core::Rgb{};
  };
  auto edge = [&](int x, int y) {
    return !clear(x, y) &&
           (clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1));
  };
  std::vector<Halo> out;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (!edge(x, y)) continue;
      double darkest = 256;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && !clear(x + dx, y + dy) && !edge(x + dx, y + dy))
            darkest = std::min(darkest, luminance(img.at(x + dx, y + dy)));
      const double l = luminance(img.at(x, y));
      if (darkest <= 255 && l < darkest / 2 && darkest - l > kPlainlyDarker)
        out.push_back({x, y, img.at(x, y), darkest});
    }
  return out;
}

// The criterion itself, on small pictures: a white bar with a soft edge in its own colour
// passes; one whose edge went grey towards black, or that wears a near-black outline, does not.
TEST(ArtworkEdges, DarkHaloIsFoundWhereAnEdgeIsFarDarkerThanInside) {
  const core::Rgb white{238, 238, 232}, grey{110, 110, 107}, outline{6, 6, 7};
  auto bar = [&](core::Rgb rim) {
    core::RgbImage img(9, 7);
    for (int y = 1; y < 6; ++y)
      for (int x = 1; x < 8; ++x) img.at(x, y) = y == 1 || y == 5 || x == 1 || x == 7 ? rim : white;
    return img;
  };
  EXPECT_TRUE(dark_halo(bar(white)).empty());
  EXPECT_TRUE(dark_halo(bar({200, 200, 196})).empty());
  EXPECT_EQ(dark_halo(bar(grey)).size(), 20u);
  EXPECT_EQ(dark_halo(bar(outline)).size(), 20u);
  // A dark part of the drawing on its own (a hub, a dark mark), or shaded darker towards its
  // edge, is no halo.
  EXPECT_TRUE(dark_halo(core::RgbImage(5, 5, {20, 20, 22})).empty());
  core::RgbImage cap(7, 7, {66, 66, 68});
  for (int k = 0; k < 7; ++k)
    for (auto [x, y] : {std::pair{k, 0}, {k, 6}, {0, k}, {6, k}}) cap.at(x, y) = {31, 31, 35};
  EXPECT_TRUE(dark_halo(cap).empty());
}

// Every needle and every sprite of every shipped module, turned over whatever lies under it,
// shows no dark rim.
TEST(ArtworkEdges, NoNeedleOrSpriteHasADarkHalo) {
  test::make_sound_present(false);
  int turned = 0, checked = 0;
  for (const std::string& name : shipped_modules()) {
    host::Workbench bench;
    host::Module& module = bench.load(test::gauge_path(name));
    host::GaugeInstance& gauge = bench.create(module);
    bench.start(gauge);
    host::PictureCache pictures;
    const core::Scene scene = host::make_scene(gauge, pictures, core::Lighting::Day);
    for (size_t i = 0; i < scene.elements.size(); ++i) {
      const core::Element& e = scene.elements[i];
      if (e.kind != gauge::ElementKind::Needle && e.kind != gauge::ElementKind::Sprite) continue;
      ++turned;
      if (e.pictures.empty()) continue;
      const uint32_t id = gauge.elements[i].element->bitmap_id;
      SCOPED_TRACE(testing::Message() << name << " bitmap 0x" << std::hex << id);
      const std::vector<Halo> halo = dark_halo(e.pictures[0]->source());
      for (size_t k = 0; k < std::min<size_t>(halo.size(), 5); ++k)
        ADD_FAILURE() << "edge pixel (" << halo[k].x << ", " << halo[k].y << ") is ("
                      << int(halo[k].colour.r) << ", " << int(halo[k].colour.g) << ", "
                      << int(halo[k].colour.b) << "), inside it luminance " << halo[k].inside;
      EXPECT_TRUE(halo.empty()) << halo.size() << " dark edge pixels";
      ++checked;
    }
    bench.kill(gauge);
  }
  EXPECT_GT(turned, 0) << "needles and sprites found";
  EXPECT_EQ(checked, turned) << "needles and sprites with a picture to check";
}

// The workbench adds no fringe of its own when it turns a bitmap: it samples the premultiplied
// pixels, so a white needle's soft edge blends towards what lies under it, never towards the
// transparent black around it. Over any face a white needle only ever lightens a pixel.
TEST(ArtworkEdges, TurnedWhiteNeedleOnlyLightensWhatLiesUnderIt) {
  test::make_sound_present(false);
  host::Workbench bench;
  host::GaugeInstance& gauge = bench.create(bench.load(test::test_gauge_path("kinds")));
  bench.start(gauge);
  host::PictureCache pictures;
  auto draw = [&](double value) {
    bench.variables.set(1001, value);
    bench.variables.set(1005, -100);  // the sprite out of its window
    host::settle(bench, gauge);
    return core::render(host::make_scene(gauge, pictures, core::Lighting::Day));
  };
  const core::Image none = draw(std::numeric_limits<double>::quiet_NaN());
  for (double value : {7.0, 13.0, 33.0, 61.0, 88.0}) {
    const core::Image img = draw(value);
    int changed = 0, soft = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const core::Pixel p = img.at(x, y), under = none.at(x, y);
        if (p == under) continue;
        ++changed;
        soft += core::red(p) < 250;
        ASSERT_GE(core::red(p), core::red(under)) << value << " at " << x << "," << y;
        ASSERT_GE(core::green(p), core::green(under)) << value << " at " << x << "," << y;
        ASSERT_GE(core::blue(p), core::blue(under)) << value << " at " << x << "," << y;
      }
    EXPECT_GT(changed, 100) << value;
    EXPECT_GT(soft, 20) << value << ": the edge is smooth, so some pixels are blends";
  }
}

}  // namespace
