// Animated PNG output: a valid chunk stream whose default image is the first frame, storing
// only what changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/core/animation.h"
#include "host/core/variables.h"

#include <stb_image.h>

namespace {

struct Chunk {
  std::string type;
  std::vector<uint8_t> body;
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

std::vector<Chunk> chunks(const std::vector<uint8_t>& png) {
  std::vector<Chunk> out;
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t n = be32(&png[at]);
    out.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                   {png.begin() + at + 8, png.begin() + at + 8 + n}});
    at += 12 + n;
  }
  return out;
}

TEST(Animation, FramesStoreTheirChangedRegionAndStillFramesLengthenTheOneBefore) {
  core::Image a(20, 10, core::pack(10, 20, 30));
  core::Image b = a;
  b.at(5, 6) = core::pack(255, 0, 0);
  b.at(8, 2) = core::pack(0, 255, 0, 128);
  std::stringstream out;
  core::AnimationWriter w(out);
  w.add(a, 0.05);
  w.add(a, 0.05);                                        // unchanged: the first frame lasts 100 ms
  EXPECT_EQ(out.str().find("IDAT"), std::string::npos);  // it may last longer still
  w.add(b, 0.05);
  EXPECT_EQ(w.frames(), 2u);
  EXPECT_NE(out.str().find("IDAT"), std::string::npos);  // written as it goes
  w.finish();
  const std::string text = out.str();
  std::vector<uint8_t> png(text.begin(), text.end());

  auto c = chunks(png);
  std::vector<std::string> types;
  for (const auto& k : c) types.push_back(k.type);
  EXPECT_EQ(types,
            (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "IEND"}));
  EXPECT_EQ(be32(c[1].body.data()), 2u);  // frames
  const auto& second = c[4].body;         // sequence, width, height, x, y, delay, dispose, blend
  EXPECT_EQ(be32(&second[0]), 1u);
  EXPECT_EQ((std::tuple(be32(&second[4]), be32(&second[8]), be32(&second[12]), be32(&second[16]))),
            std::tuple(4u, 5u, 5u, 2u));               // the box around (5, 6) and (8, 2)
  EXPECT_EQ(c[2].body[20] << 8 | c[2].body[21], 100);  // first frame's delay in ms
  EXPECT_EQ(be32(c[5].body.data()), 2u);               // fdAT continues the sequence

  // A browser without animation shows the first frame: any PNG reader does too.
  int w0, h0, n0;
  unsigned char* first = stbi_load_from_memory(png.data(), int(png.size()), &w0, &h0, &n0, 4);
  ASSERT_TRUE(first);
  EXPECT_EQ((std::tuple(w0, h0)), std::tuple(20, 10));
  EXPECT_EQ(std::memcmp(first, a.pixels.data(), a.pixels.size() * 4), 0);
  stbi_image_free(first);
}

TEST(Animation, RefusesFramesOfAnotherSizeAndEmptyAnimations) {
  std::stringstream out;
  core::AnimationWriter w(out);
  EXPECT_THROW(w.finish(), std::invalid_argument);
  w.add(core::Image(4, 4, core::pack(1, 2, 3)), 0.1);
  EXPECT_THROW(w.add(core::Image(5, 4), 0.1), std::invalid_argument);
}

// A long animation is on the disk as it is made, not in memory, and under its own name only
// once it is whole: an animation not finished leaves nothing.
TEST(Animation, AFileIsWrittenAsItGoesAndNamedWhenWhole) {
  const std::string path = ::testing::TempDir() + "animation-as-it-goes.png";
  std::remove(path.c_str());
  auto size_of = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary | std::ios::ate);
    return f ? long(f.tellg()) : -1L;
  };
  {
    core::AnimationFile file(path);
    core::Image frame(64, 64, core::pack(0, 0, 0));
    std::vector<long> sizes;
    for (int i = 0; i < 200; ++i) {
      frame.at(i % 64, i / 64) = core::pack(255, uint8_t(i), 0);
      file.add(frame, 0.05);
      sizes.push_back(size_of(file.part()));
    }
    EXPECT_GT(sizes[100], sizes[10]);
    EXPECT_GT(sizes[199], sizes[100]);
    EXPECT_EQ(size_of(path), -1);
    file.finish();
    EXPECT_EQ(size_of(file.part()), -1);
  }
  int w, h, n;
  unsigned char* first = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(first);
  stbi_image_free(first);
  {
    core::AnimationFile unfinished(path + "2");
    unfinished.add(core::Image(4, 4, core::pack(1, 2, 3)), 0.1);
  }
  EXPECT_EQ(size_of(path + "2"), -1);
  EXPECT_EQ(size_of(path + "2.part"), -1);
  std::remove(path.c_str());
}

TEST(Animation, AnUnwritableFileIsBadInputNamingIt) {
  const std::string bad = ::testing::TempDir() + "no-such-dir/out.png";
  try {
    core::AnimationFile file(bad);
    ADD_FAILURE() << "no error";
  } catch (const core::InputError& e) {
    EXPECT_NE(std::string(e.what()).find(bad + ": cannot write the animation"), std::string::npos);
  }
}

}  // namespace
