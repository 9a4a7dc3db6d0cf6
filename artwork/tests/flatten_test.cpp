#include "artwork/flatten.h"

#include <gtest/gtest.h>

#include <iterator>

namespace art {
namespace {

TEST(Flatten, TransparencyRule) {
  struct Case {
    std::uint32_t argb;  // premultiplied, as cairo stores it
    Rgb expected;
  };
  // clang-format off
  const Case cases[] = {
      {0x00000000, {0, 0, 0}},        // untouched
      {0x7f7f7f7f, {0, 0, 0}},        // white edge pixel less than half covered
      {0x80808080, {255, 255, 255}},  // half covered white: still white, not grey
      {0x80402010, {128, 64, 32}},
      {0xc0bc9a2d, {250, 205, 60}},  // an amber edge three quarters covered keeps its colour
      {0xff000000, {1, 1, 1}},  // visible black must not turn
                                // transparent
      {0x90000000, {1, 1, 1}},
      {0xff010101, {1, 1, 1}},
      {0xff0a141e, {10, 20, 30}},
      {0xffffffff, {255, 255, 255}},
  };
  // clang-format on
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::size(cases)), 1);
  cairo_surface_flush(s);
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  for (std::size_t i = 0; i < std::size(cases); ++i) data[i] = cases[i].argb;
  cairo_surface_mark_dirty(s);
  const std::vector<Rgb> px = flatten(s);
  cairo_surface_destroy(s);
  ASSERT_EQ(px.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(px[i], cases[i].expected) << std::hex << cases[i].argb;
}

}  // namespace
}  // namespace art
