/*
 * Pictures are scaled, resized, laid over each other and written as PNG, and the results are
 * compared pixel by pixel. Small pictures are checked against values worked out by hand. The
 * quicker ways of working, which are a kept Resizer, a redo of a changed part, a clipped composite
 * and threaded bands, are checked on repeatable noise against the plain call, and must match it
 * exactly.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "host/core/compose.h"
#include "host/core/image.h"
#include "host/core/png.h"
#include "host/core/variables.h"
#include "host/core/workers.h"

#include <stb_image.h>

namespace core {
namespace {

// The channels differ within most pixels and alpha varies, so swapped channels show. The third
// pixel is blue with alpha 0: a PNG round trip must keep even a colour that cannot be seen.
Image sample_image() {
  Image img(3, 2);
  img.pixels = {pack(255, 0, 0),  pack(0, 255, 0, 128), pack(0, 0, 255, 0),
                pack(1, 2, 3, 4), pack(250, 251, 252),  pack(9, 8, 7, 200)};
  return img;
}

TEST(Image, ScaleRepeatsEveryPixelAsABlock) {
  const Image in = sample_image(), out = scale(in, 3);
  ASSERT_EQ(out.width, 9);
  ASSERT_EQ(out.height, 6);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) EXPECT_EQ(out.at(x, y), in.at(x / 3, y / 3));
  // A factor of 0 leaves the picture as it is.
  EXPECT_EQ(scale(in, 0).pixels, in.pixels);
}

TEST(Image, ResizeKeepsFlatColoursExact) {
  const Pixel c = pack(37, 140, 201, 255);
  // The sizes mix shrinking on one axis with growing on the other. Weights that did not add up
  // exactly would shift the colour by a step.
  for (const auto& [w, h] : {std::pair{3, 7}, {25, 4}, {10, 10}, {1, 1}, {31, 2}}) {
    SCOPED_TRACE(w * 100 + h);
    const Image out = resize(Image(10, 10, c), w, h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    for (const Pixel p : out.pixels) EXPECT_EQ(p, c);
  }
  // A side of 0 gives an empty picture, not an error.
  EXPECT_TRUE(resize(Image(10, 10, c), 0, 5).pixels.empty());
}

TEST(Image, ResizeAveragesWhenShrinkingAndBlendsWhenGrowing) {
  Image stripes(4, 1);
  stripes.pixels = {pack(0, 0, 0), pack(200, 200, 200), pack(0, 0, 0), pack(200, 200, 200)};
  // Each output pixel covers one black and one 200 pixel equally, hence 100.
  for (const Pixel p : resize(stripes, 2, 1).pixels) EXPECT_EQ(p, pack(100, 100, 100));
  Image pair(2, 1);
  pair.pixels = {pack(0, 0, 0), pack(200, 200, 200)};
  // Output 1 has its centre at 1.5 * 2 / 4 = 0.75 input pixels, a quarter of the way from the
  // first centre (0.5) to the second (1.5): 50. Output 0, at 0.25, lies before the first centre
  // and takes the end value.
  const Image grown = resize(pair, 4, 1);  // centres at 0.25 and 0.75 of the pair's span
  EXPECT_EQ(grown.at(0, 0), pack(0, 0, 0));
  EXPECT_EQ(grown.at(1, 0), pack(50, 50, 50));
  EXPECT_EQ(grown.at(2, 0), pack(150, 150, 150));
  EXPECT_EQ(grown.at(3, 0), pack(200, 200, 200));
}

TEST(Image, ResizeDoesNotDarkenNextToTransparentPixels) {
  Image half(4, 2);
  for (int y = 0; y < 2; ++y) half.at(0, y) = half.at(1, y) = pack(240, 240, 240);
  for (const auto& [w, h] : {std::pair{2, 1}, {3, 2}, {9, 5}}) {
    const Image out = resize(half, w, h);
    int partial = 0;
    for (const Pixel p : out.pixels) {
      if (alpha(p) == 0) continue;
      partial += alpha(p) < 255;
      // Colour is compared after weighting by alpha, since rounding makes the stored colour coarse
      // where alpha is small. At alpha 128 a red of 240 contributes about 120; colour averaged
      // with the transparent side regardless of alpha would contribute only about 60.
      EXPECT_NEAR(red(p) * alpha(p) / 255.0, 240 * alpha(p) / 255.0, 1.5);  // as contributed
    }
    // At width 2 each output covers two columns of the same kind, so no alpha lies in between. At
    // width 3 the middle output straddles the edge.
    if (w != 2) { EXPECT_GT(partial, 0); }
  }
}

// Noise with every kind of alpha: opaque, transparent and partly covered pixels.
Image noise(int w, int h, uint32_t seed) {
  Image img(w, h);
  for (auto& p : img.pixels) {
    // Unsigned arithmetic wraps, so a seed gives the same picture on every run.
    seed = seed * 1664525 + 1013904223;
    // The top two bits choose the kind: 0 is transparent, 1 takes its alpha from bits 8 to 15, and
    // 2 and 3 are opaque. Transparent pixels keep a colour, which would show if it leaked into a
    // result.
    const uint32_t a = seed >> 30 == 0 ? 0 : seed >> 30 == 1 ? seed >> 8 & 0xFF : 255;
    p = pack(seed >> 24, seed >> 16 & 0xFF, seed >> 4 & 0xFF, a);
  }
  return img;
}

// One resizer kept for pictures of several sizes, odd widths included (the vector passes' ends),
// gives what a fresh resize gives, also when it redoes only a changed part, and laying a picture
// over a panel piece by piece gives what laying it whole does.
TEST(Image, AKeptResizerAndAClippedCompositeGiveWhatFreshOnesDo) {
  // Both objects live through all the sizes, so anything left over from the previous one would
  // show; the largest job comes back after a small one.
  Resizer kept;
  Image out;
  const int sizes[][4] = {{303, 436, 151, 217}, {7, 5, 3, 9},     {303, 436, 151, 217},
                          {1, 1, 4, 3},         {40, 30, 40, 31}, {33, 17, 65, 8}};
  uint32_t seed = 1;
  for (const auto& [w, h, to_w, to_h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " to " + std::to_string(to_w) +
                 " x " + std::to_string(to_h));
    const Image in = noise(w, h, seed++);
    kept.resize(in, to_w, to_h, out);
    const Image want = resize(in, to_w, to_h);
    EXPECT_EQ((std::pair(out.width, out.height)), (std::pair(to_w, to_h)));
    EXPECT_EQ(out.pixels, want.pixels);
  }
  // A picture changed in a part: only the outputs that part reaches are worked out again, and
  // the result is the fresh resize of the new picture.
  for (const auto& [w, h, to_w, to_h] : sizes) {
    Image before = noise(w, h, seed++), after = before;
    // The right and bottom edges are exclusive: a 7 x 5 picture changes in columns 2 and 3 of row
    // 2. Even a 1 x 1 picture has one changed pixel.
    const Area part{w / 3, h / 2, w / 3 + 1 + w / 4, h / 2 + 1};
    for (int y = part.y0; y < part.y1; ++y)
      for (int x = part.x0; x < part.x1; ++x) after.at(x, y) ^= 0x5A5A5A5Au;
    EXPECT_EQ((std::pair(changed_area(before, after).x0, changed_area(before, after).y1)),
              (std::pair(part.x0, part.y1)));
    // resize_changed builds on this call: it is given no target size, and `out` must already hold
    // the resize of `before`.
    kept.resize(before, to_w, to_h, out);
    const Area redone = kept.resize_changed(after, part, out);
    EXPECT_EQ(out.pixels, resize(after, to_w, to_h).pixels);
    EXPECT_LE(redone.x1 - redone.x0, to_w);
    EXPECT_TRUE(kept.resize_changed(after, Area{}, out).empty());
  }
  EXPECT_TRUE(changed_area(out, out).empty());

  const Image top = noise(37, 23, 99), bottom = noise(50, 40, 98);
  Image whole = bottom, pieces = bottom;
  draw_over(whole, top, 5, -3, top.width, top.height);
  // The tiles meet without overlapping, because a partly covered pixel blended twice would come
  // out different. The last ones reach past the 50 x 40 picture, and `top` starts three rows above
  // it, so clipping is tried at its edges too.
  for (int y = 0; y < 40; y += 9)
    for (int x = 0; x < 50; x += 13) draw_over(pieces, top, 5, -3, Area{x, y, x + 13, y + 9});
  EXPECT_EQ(pieces.pixels, whole.pixels);
}

// Large resizes are done in bands of rows on several threads, with the same output.
TEST(Image, ResizesInBandsMatchResizesWhole) {
  const Image in = noise(294, 315, 7);
  Image after = in;
  for (int y = 100; y < 220; ++y)
    for (int x = 40; x < 250; ++x) after.at(x, y) ^= 0x00A5A5A5u;
  for (const auto& [w, h] : {std::pair(212, 227), {450, 481}, {300, 100}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Image out[2];
    // The flag is also the index: out[1] is made with sharing on, out[0] with it off.
    for (const bool share : {true, false}) {
      share_large_jobs(share);
      Resizer r;
      r.resize(in, w, h, out[share]);
      // The area must enclose the pixels altered above, or the old ones would remain in the
      // output.
      r.resize_changed(after, {40, 100, 250, 220}, out[share]);
    }
    // The switch outlasts the loop, whose last pass turned it off; later resizes get sharing back.
    share_large_jobs(true);
    EXPECT_EQ(out[1].pixels, out[0].pixels);
    EXPECT_EQ(out[1].pixels, resize(after, w, h).pixels);
  }
}

TEST(Png, RoundTripsEveryChannel) {
  const Image img = sample_image();
  const auto bytes = encode_png(img);
  int w = 0, h = 0, n = 0;
  unsigned char* back = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // 24 bytes are 3 x 2 pixels of four channels.
  EXPECT_EQ(std::vector<uint8_t>(back, back + 24),
            std::vector<uint8_t>(img.bytes().begin(), img.bytes().end()));
  stbi_image_free(back);
}

TEST(Png, WritesAFileAndNamesItOnFailure) {
  const Image img = sample_image();
  const std::string path = ::testing::TempDir() + "core_png_test.png";
  write_png(path, img);
  int w = 0, h = 0, n = 0;
  unsigned char* back = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 24),
            std::vector<uint8_t>(img.bytes().begin(), img.bytes().end()));
  stbi_image_free(back);
  std::remove(path.c_str());

  const std::string bad = ::testing::TempDir() + "no-such-dir/out.png";
  try {
    write_png(bad, img);
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {  // the user chose the place: bad input, not a fault
    EXPECT_NE(std::string(e.what()).find(bad), std::string::npos);
  }
  // An empty picture is the caller's mistake, so its exception differs from the one for a bad
  // path.
  EXPECT_THROW(encode_png(Image()), std::invalid_argument);
}

}  // namespace
}  // namespace core
