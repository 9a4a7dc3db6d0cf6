#include "host/core/render.h"
#include "host/core/workers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace core {
namespace {

constexpr Rgb kBlack{0, 0, 0}, kShow{1, 1, 1};
constexpr Rgb kBg{10, 10, 10}, kRed{220, 20, 20}, kGreen{20, 200, 20}, kBlue{20, 20, 220};
constexpr Rgb kGrey{100, 100, 100}, kWhite{250, 250, 250};

std::shared_ptr<const Picture> make(RgbImage image, bool transparent = true) {
  return std::make_shared<const Picture>(std::move(image), transparent);
}
std::shared_ptr<const Picture> solid(int w, int h, Rgb c) { return make(RgbImage(w, h, c)); }

Element background(int w, int h, Rgb c = kBg) {
  Element e;
  e.pictures = {solid(w, h, c)};
  return e;
}

Scene scene_of(std::vector<Element> elements, Lighting lighting = Lighting::Day) {
  return {std::move(elements), lighting};
}

Pixel px(Rgb c) { return pack(c.r, c.g, c.b); }

// Bounding box and centroid of the pixels that `match` picks.
struct Found {
  int count = 0, x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  double cx = 0, cy = 0;
};
template <typename Match>
Found find(const Image& img, Match match) {
  Found f;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (match(img.at(x, y))) {
        ++f.count, f.cx += x, f.cy += y;
        f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
        f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
      }
  if (f.count) f.cx /= f.count, f.cy /= f.count;
  return f;
}
bool is(Pixel p, Rgb c) { return p == px(c); }

// ---- Unturned elements ---------------------------------------------------------------------

TEST(Render, OutputIsTheRootsSizeAndUndrawnPixelsStayTransparent) {
  RgbImage root(7, 5, kGrey);
  root.at(2, 3) = kBlack;
  Element e;
  e.pictures = {make(root)};
  const Image img = render(scene_of({e}));
  ASSERT_EQ(img.width, 7);
  ASSERT_EQ(img.height, 5);
  EXPECT_EQ(img.at(2, 3), 0u);
  EXPECT_EQ(img.at(3, 3), px(kGrey));
  EXPECT_EQ(render(Scene{}).pixels.size(), 0u);
}

TEST(Render, PureBlackIsTransparentOnlyWithTheTransparentFlag) {
  RgbImage strip(3, 1, kBlack);
  strip.at(1, 0) = kWhite;
  strip.at(2, 0) = kShow;
  for (const uint32_t flags :
       {gauge::image_flags::kTransparent | gauge::image_flags::kErase | 0x80u,
        uint32_t(gauge::image_flags::kErase)}) {
    SCOPED_TRACE(flags);
    Element e;
    e.flags = flags;
    e.position = {4, 2};
    e.pictures = {make(strip)};
    const Image img = render(scene_of({background(10, 5), e}));
    EXPECT_EQ(img.at(4, 2), flags & gauge::image_flags::kTransparent ? px(kBg) : px(kBlack));
    EXPECT_EQ(img.at(5, 2), px(kWhite));
    EXPECT_EQ(img.at(6, 2), px(kShow));  // near-black always shows
  }
}

TEST(Render, SliderTopLeftIsPositionPlusScaledResultsRounded) {
  struct Case {
    const char* name;
    Axis h, v;
    std::optional<Point> top_left;  // nothing when the slider is not drawn
  };
  // clang-format off
  const Case cases[] = {
      {"at rest", {0, 0}, {0, 0}, Point{20, 30}},
      {"lever lifted by 20 pixels", {0, 0}, {8192, -40.0 / 16384}, Point{20, 10}},
      {"2.4 rounds down", {2.4, 1}, {0, 0}, Point{22, 30}},
      {"2.6 rounds up", {1.3, 2}, {0, 0}, Point{23, 30}},
      {"-0.4 rounds to 0", {0, 0}, {-0.4, 1}, Point{20, 30}},
      {"-0.6 rounds to -1", {0, 0}, {-0.6, 1}, Point{20, 29}},
      {"halves round away from zero", {2.5, 1}, {-2.5, 1}, Point{23, 27}},
      {"partly off the gauge", {-22, 1}, {0, 0}, Point{-2, 30}},
      {"far off the gauge", {1e300, 1}, {0, 0}, std::nullopt},
      {"NaN result", {NAN, 1}, {0, 0}, std::nullopt},
      {"infinite result", {0, 0}, {INFINITY, 1}, std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Element s;
    s.kind = ElementKind::Slider;
    s.position = {20, 30};
    s.pictures = {solid(4, 3, kRed)};
    s.h = c.h, s.v = c.v;
    const Found f =
        find(render(scene_of({background(60, 60), s})), [](Pixel p) { return is(p, kRed); });
    if (!c.top_left) {
      EXPECT_EQ(f.count, 0);
      continue;
    }
    EXPECT_EQ(f.x0, std::max(c.top_left->x, 0));
    EXPECT_EQ(f.y0, c.top_left->y);
    EXPECT_EQ(f.x1, c.top_left->x + 3);
    EXPECT_EQ(f.y1, c.top_left->y + 2);
  }
}

TEST(Render, IconShowsThePictureOfTheRoundedResult) {
  const Rgb colours[] = {kRed, kGreen, kBlue};
  const struct {
    double result;
    int picture;  // -1: nothing drawn
  } cases[] = {{0, 0},     {1, 1},    {2, 2},  {1.5, 2},  {2.4, 2},    {-0.4, 0},
               {-0.6, -1}, {2.6, -1}, {3, -1}, {NAN, -1}, {1e300, -1}, {-INFINITY, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    Element icon;
    icon.kind = ElementKind::Icon;
    icon.position = {3, 4};
    icon.result = c.result;
    for (const Rgb col : colours) icon.pictures.push_back(solid(5, 5, col));
    const Image img = render(scene_of({background(12, 12), icon}));
    EXPECT_EQ(img.at(3, 4), c.picture < 0 ? px(kBg) : px(colours[c.picture]));
    EXPECT_EQ(img.at(7, 8), img.at(3, 4));
  }
}

// ---- Needles -------------------------------------------------------------------------------

// A 50 × 5 needle lying along +x: a bar 3 pixels thick, pivot at (4, 2).
std::shared_ptr<const Picture> needle_picture(Rgb colour = kWhite) {
  RgbImage n(50, 5, kBlack);
  for (int y = 1; y < 4; ++y)
    for (int x = 0; x < 50; ++x) n.at(x, y) = colour;
  return make(n);
}

// Pivot (100, 100) with rows at 45 degree steps (see the angle tests).
const std::vector<gauge::Mark> kRows = {
    {20, 100, 0},     {40, 40, 1000},   {100, 20, 2000},   {160, 40, 3000},
    {180, 100, 4000}, {40, 160, -1000}, {100, 180, -2000},
};

Element needle(double result, Rgb colour = kWhite) {
  Element e;
  e.kind = ElementKind::Needle;
  e.position = {100, 100};
  e.offset = {4, 2};
  e.pictures = {needle_picture(colour)};
  e.calibration = kRows;
  e.result = result;
  return e;
}

TEST(Render, NeedleTipPointsAtTheCalibrationDirection) {
  const struct {
    double value, degrees;
  } cases[] = {{0, 180},      {1000, -135},  {2000, -90},    {4000, 0},     {-2000, 90},
               {500, -157.5}, {2500, -67.5}, {-1500, 112.5}, {3300, -31.5}, {9999, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Image img = render(scene_of({background(201, 201), needle(c.value)}));
    // The tip: the drawn pixel farthest from the pivot's centre.
    const double a = c.degrees * std::numbers::pi / 180, ux = std::cos(a), uy = std::sin(a);
    double best = -1, along = 0, across = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        if (red(img.at(x, y)) < 128) continue;
        const double dx = x - 100, dy = y - 100, d = std::hypot(dx, dy);
        if (d > best) best = d, along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
      }
    EXPECT_NEAR(along, 45, 1.5);  // the bar reaches 45.5 pixels beyond the pivot's centre
    EXPECT_LE(std::abs(across), 1.5);
  }
}

// The needle's pivot pixel lies on the element's position pixel at every angle, the pixels
// beside it on the gauge's pixels beside that: along its axis, neither half a pixel off
// nor blended with a neighbour.
TEST(Render, TheNeedlesPivotPixelLiesOnItsPositionPixel) {
  RgbImage bar(50, 5, kBlack);
  for (int y = 1; y < 4; ++y)
    for (int x = 0; x < 50; ++x) bar.at(x, y) = x == 4 ? kRed : x == 5 ? kGreen : kWhite;
  const struct {
    double value;
    int dx, dy;  // from the pivot towards the needle's tip
  } cases[] = {{4000, 1, 0}, {0, -1, 0}, {2000, 0, -1}, {-2000, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Element e = needle(c.value);
    e.pictures = {make(bar)};
    const Image img = render(scene_of({background(201, 201), e}));
    EXPECT_EQ(img.at(100, 100), px(kRed));
    EXPECT_EQ(img.at(100 + c.dx, 100 + c.dy), px(kGreen));
    EXPECT_EQ(img.at(100 + 2 * c.dx, 100 + 2 * c.dy), px(kWhite));
    EXPECT_EQ(img.at(100 - c.dx, 100 - c.dy), px(kWhite));
  }
}

TEST(Render, TurnedNeedleEdgesBlendWithoutDarkFringes) {
  // Over the background no pixel comes out darker than the background; over undrawn pixels the
  // needle keeps its colour and only its coverage fades.
  const Image over_bg = render(scene_of({background(201, 201), needle(500)}));
  int edge = 0;
  for (const Pixel p : over_bg.pixels) {
    EXPECT_GE(red(p), kBg.r);
    edge += red(p) > kBg.r && red(p) < kWhite.r - 2;
  }
  EXPECT_GT(edge, 20);  // smooth: partly covered pixels along both edges

  Element clear;
  clear.pictures = {solid(201, 201, kBlack)};
  const Image over_nothing = render(scene_of({clear, needle(500, kGrey)}));
  int partial = 0;
  for (const Pixel p : over_nothing.pixels) {
    if (alpha(p) == 0) continue;
    partial += alpha(p) < 255;
    // Compared as contributed colour (times coverage): 8-bit coverage limits the precision of
    // faint pixels' colours.
    const double a = alpha(p) / 255.0;
    EXPECT_NEAR(red(p) * a, kGrey.r * a, 1.5);
    EXPECT_NEAR(blue(p) * a, kGrey.b * a, 1.5);
  }
  EXPECT_GT(partial, 20);
}

// ---- Sprites -------------------------------------------------------------------------------

// A 21 × 21 grey sprite (centre pixel (10, 10)) with a red 3 × 3 marker 7 pixels right of its
// centre, centred on (50, 50).
Element sprite(double h, double v, double degrees) {
  RgbImage s(21, 21, kGrey);
  for (int y = 9; y <= 11; ++y)
    for (int x = 16; x <= 18; ++x) s.at(x, y) = kRed;
  Element e;
  e.kind = ElementKind::Sprite;
  e.offset = {50, 50};
  e.pictures = {make(s)};
  e.h = {h, 1}, e.v = {v, 1}, e.rotation = {degrees, 1};
  return e;
}

bool reddish(Pixel p) { return red(p) > 160 && green(p) < 80; }

TEST(Render, SpriteShiftsInItsOwnAxesThenTurnsAnticlockwise) {
  // clang-format off
  const struct {
    const char* name;
    double h, v, degrees, marker_x, marker_y;
  } cases[] = {
      {"at rest", 0, 0, 0, 57, 50},
      {"+90 degrees turns right into up", 0, 0, 90, 50, 43},
      {"-90 degrees turns right into down", 0, 0, -90, 50, 57},
      {"180 degrees", 0, 0, 180, 43, 50},
      {"shift unturned", 3, -2, 0, 60, 48},
      {"horizontal shift along the turned +x", 5, 0, 90, 50, 38},
      {"vertical shift along the turned +y", 0, 5, 90, 55, 43},
      {"45 degrees", 0, 0, 45, 50 + 7 * std::sqrt(0.5), 50 - 7 * std::sqrt(0.5)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Found f =
        find(render(scene_of({background(101, 101), sprite(c.h, c.v, c.degrees)})), reddish);
    ASSERT_GT(f.count, 0);
    EXPECT_NEAR(f.cx, c.marker_x, 0.5);
    EXPECT_NEAR(f.cy, c.marker_y, 0.5);
  }
}

TEST(Render, SpriteRotationIsResultTimesScale) {
  Element e = sprite(0, 0, 0);
  e.rotation = {45, 2};
  const Found f = find(render(scene_of({background(101, 101), e})), reddish);
  EXPECT_NEAR(f.cx, 50, 0.5);
  EXPECT_NEAR(f.cy, 43, 0.5);
}

TEST(Render, UnturnedSpriteIsCopiedPixelForPixel) {
  const Image img = render(scene_of({background(101, 101), sprite(0, 0, 0)}));
  EXPECT_EQ(img.at(40, 40), px(kGrey));
  EXPECT_EQ(img.at(60, 60), px(kGrey));
  EXPECT_EQ(img.at(39, 50), px(kBg));
  EXPECT_EQ(img.at(50, 61), px(kBg));
  EXPECT_EQ(img.at(58, 50), px(kRed));
  EXPECT_EQ(img.at(59, 50), px(kGrey));
}

TEST(Render, SpriteMaskHidesShowsOrPaints) {
  // A green sprite over the whole gauge, seen through a 9 × 3 mask at (10, 3): three columns
  // pure black, three near-black, three blue.
  RgbImage mask(9, 3, kBlack);
  for (int y = 0; y < 3; ++y)
    for (int x = 3; x < 9; ++x) mask.at(x, y) = x < 6 ? kShow : kBlue;
  Element e;
  e.kind = ElementKind::Sprite;
  e.position = {10, 3};
  e.offset = {15, 5};
  e.pictures = {solid(41, 41, kGreen), make(mask)};
  e.rotation = {30, 1};
  const Image img = render(scene_of({background(30, 10, kRed), e}));
  const struct {
    int x;
    Rgb expected;
  } cases[] = {{11, kRed}, {14, kGreen}, {17, kBlue}, {9, kRed}, {19, kRed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(img.at(c.x, 4), px(c.expected));
  }
  EXPECT_EQ(img.at(14, 2), px(kRed));  // above the mask: hidden
}

TEST(Render, SpriteEdgesInTheWindowBlendAlikeDrawnStraightOrKept) {
  // An opaque sprite smaller than the mask's window, so that its smooth edges show through it,
  // and the window reaching the mask's edges with holes of pure black there. Its inside is
  // sampled straight onto the canvas while it moves, through a kept layer once it stays: both
  // must blend the edges over the background alike.
  RgbImage mask(31, 27, kShow);
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 31; ++x)
      if ((x == 0 || y == 0 || x == 30 || y == 26) && (x + y) % 3 == 0) mask.at(x, y) = kBlack;
  for (int x = 10; x < 20; ++x) mask.at(x, 20) = kBlue;  // a bar painted over the sprite
  RgbImage card(15, 11, kGreen);
  for (int x = 0; x < 15; ++x) card.at(x, 0) = kWhite;
  const auto mask_pic = make(mask), card_pic = make(card);
  const struct {
    double h, v, degrees;
  } cases[] = {{0, 0, 0}, {0.5, -0.25, 0}, {0, 0, 30}, {-3, 2, -67.5}, {9, 8, 145}, {0, 0, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    Element e;
    e.kind = ElementKind::Sprite;
    e.position = {2, 3};
    e.offset = {17, 16};
    e.pictures = {card_pic, mask_pic};
    e.h = {c.h, 1}, e.v = {c.v, 1}, e.rotation = {c.degrees, 1};
    const Scene s = scene_of({background(36, 32, kRed), e});
    Renderer r;
    Image moving, kept;
    r.render(s, moving);
    r.render(s, kept);
    EXPECT_EQ(moving.pixels, kept.pixels);
    EXPECT_GT(find(moving, [](Pixel p) { return is(p, kGreen); }).count, 40);
    EXPECT_EQ(moving.at(15, 23), px(kBlue));  // under the painted bar
    EXPECT_EQ(moving.at(2, 3), px(kRed));     // a hole at the mask's corner hides the sprite
    // The edges blend with the background: some pixels are neither.
    EXPECT_GT(find(moving, [](Pixel p) { return red(p) > 30 && green(p) > 30; }).count, 5);
  }
}

TEST(Render, NaNResultsDrawNothing) {
  Element icon;
  icon.kind = ElementKind::Icon;
  icon.pictures = {solid(5, 5, kRed)};
  icon.result = NAN;
  Element slider;
  slider.kind = ElementKind::Slider;
  slider.pictures = {solid(5, 5, kRed)};
  slider.v = {NAN, 1};
  const Element cases[] = {needle(NAN),      icon, slider, sprite(NAN, 0, 0), sprite(0, NAN, 0),
                           sprite(0, 0, NAN)};
  const Image plain = render(scene_of({background(201, 201)}));
  for (const auto& e : cases) {
    SCOPED_TRACE(int(e.kind));
    EXPECT_EQ(render(scene_of({background(201, 201), e})).pixels, plain.pixels);
  }
}

// ---- Lighting ------------------------------------------------------------------------------

double luminance(Pixel p) { return 0.2126 * red(p) + 0.7152 * green(p) + 0.0722 * blue(p); }

TEST(Render, NightLightsBrightElementsAndDimsTheRest) {
  constexpr Rgb kFace{200, 200, 200}, kMark{240, 240, 240};
  for (const uint32_t bright : {0u, uint32_t(gauge::image_flags::kBright)}) {
    Element s;
    s.kind = ElementKind::Slider;
    s.flags = gauge::image_flags::kTransparent | bright;
    s.position = {2, 2};
    s.pictures = {solid(3, 3, kMark)};
    const Image day = render(scene_of({background(8, 8, kFace), s}));
    EXPECT_EQ(day.at(0, 0), px(kFace));
    EXPECT_EQ(day.at(3, 3), px(kMark));

    const Image night = render(scene_of({background(8, 8, kFace), s}, Lighting::Night));
    const Pixel face = night.at(0, 0), mark = night.at(3, 3);
    EXPECT_EQ(alpha(face), 255);
    EXPECT_LT(luminance(face), 0.3 * luminance(px(kFace)));  // the unlit face
    if (!bright) {
      EXPECT_LT(luminance(mark), 0.3 * luminance(px(kMark)));
      continue;
    }
    EXPECT_GT(luminance(mark), 0.75 * luminance(px(kMark)));  // lit: clearly readable,
    EXPECT_GE(red(mark), green(mark));                        // and warm
    EXPECT_GE(green(mark), blue(mark));
    EXPECT_GE(red(mark) - blue(mark), 30);
  }
}

// ---- Determinism and the kept layers -------------------------------------------------------

// Frames of one gauge: the same pictures every time, only the results and the light change.
Scene instrument(double needle_value, double roll, Lighting lighting = Lighting::Day) {
  static const auto pictures = [] {
    RgbImage mask(201, 201, kShow);
    for (int y = 0; y < 201; ++y)
      for (int x = 0; x < 201; ++x)
        if (std::hypot(x - 100, y - 100) > 80) mask.at(x, y) = (x + y) % 7 ? kGrey : kBlack;
    RgbImage ball(150, 150, kGreen);
    for (int y = 0; y < 75; ++y)
      for (int x = 0; x < 150; ++x) ball.at(x, y) = kBlue;
    return std::vector{make(std::move(ball)), make(std::move(mask)),
                       background(201, 201).pictures[0], needle_picture()};
  }();
  Element bg;
  bg.pictures = {pictures[2]};
  Element s = sprite(3, -4, roll);
  s.offset = {100, 100};
  s.pictures = {pictures[0], pictures[1]};
  Element n = needle(needle_value);
  n.pictures = {pictures[3]};
  n.flags |= gauge::image_flags::kBright;
  return scene_of({bg, s, n}, lighting);
}

TEST(Render, FramesAreRepeatableAndKeptLayersMatchFreshOnes) {
  const Scene a = instrument(700, 12.5), b = instrument(-1234, -33),
              c = instrument(700, 12.5, Lighting::Night);
  const Image fresh_a = render(a), fresh_b = render(b), fresh_c = render(c);
  EXPECT_EQ(render(a).pixels, fresh_a.pixels);
  EXPECT_NE(fresh_a.pixels, fresh_b.pixels);

  const Scene d = [&] {  // the sprite moves alone
    Scene d = a;
    d.elements[1].v.result += 0.25;
    return d;
  }();
  const Image fresh_d = render(d);
  EXPECT_NE(fresh_a.pixels, fresh_d.pixels);

  // Drawn straight while the inputs move, into kept layers on their second frame, from the
  // layers on the frames after.
  Renderer r;
  Image out;
  for (const auto* s : {&a, &a, &a, &b, &a, &c, &b, &c, &c, &c, &d, &a}) {
    r.render(*s, out);
    const Image& fresh = s == &a ? fresh_a : s == &b ? fresh_b : s == &c ? fresh_c : fresh_d;
    EXPECT_EQ(out.pixels, fresh.pixels);
  }
}

// Large frames are drawn in bands of rows on several threads: the pixels, and the runs of the
// layers built along the way, must be those of the frame drawn whole on one.
TEST(Render, FramesDrawnInBandsMatchFramesDrawnWhole) {
  // Besides the instrument, a root placed off the canvas's corner (the canvas is cleared
  // first) under a turned sprite without mask and a needle.
  const auto ball = instrument(0, 0).elements[1].pictures[0];
  auto loose = [&](double roll, double needle_value) {
    Element root = background(240, 220);
    root.position = {6, -4};
    Element s = sprite(-7, 2, roll);
    s.offset = {118, 105};
    s.pictures = {ball};
    return scene_of({root, s, needle(needle_value)});
  };
  // Each scene for three frames: drawn straight, into its kept layers, from those layers.
  std::vector<Scene> frames;
  for (const Scene& s : {instrument(700, 12.5), instrument(-50, 40),
                         instrument(-50, 40, Lighting::Night), loose(30, 200), loose(-61.5, 900)})
    frames.insert(frames.end(), 3, s);
  auto draw_all = [&](bool share) {
    share_large_jobs(share);
    Renderer r;
    Image out;
    std::vector<std::vector<Pixel>> drawn;
    for (const auto& s : frames) {
      r.render(s, out);
      drawn.push_back(out.pixels);
    }
    share_large_jobs(true);
    return drawn;
  };
  const auto banded = draw_all(true), whole = draw_all(false);
  ASSERT_EQ(banded.size(), whole.size());
  for (size_t f = 0; f < frames.size(); ++f) EXPECT_EQ(banded[f], whole[f]) << "frame " << f;
  EXPECT_NE(whole[9], whole[12]);
}

TEST(Render, RendererFollowsChangedPicturesAndFlags) {
  Renderer r;
  Image out;
  Scene s = instrument(700, 12.5);
  r.render(s, out);
  s.elements[2].pictures = {needle_picture(kBlue)};  // a new picture at the same place
  s.elements[2].flags &= ~gauge::image_flags::kTransparent;
  r.render(s, out);
  EXPECT_EQ(out.pixels, render(s).pixels);
  // Its black now shows: darker than anything else in the scene.
  EXPECT_GT(find(out, [](Pixel p) { return red(p) < kBg.r / 2; }).count, 20);
}

}  // namespace
}  // namespace core
