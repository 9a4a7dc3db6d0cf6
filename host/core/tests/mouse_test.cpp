// How a mouse area is described to a user who pressed beside every area.
#include <gtest/gtest.h>

#include "host/core/mouse.h"

namespace {

TEST(MouseArea, DescribedByItsBoxAndWhatItAnswers) {
  // clang-format off
  const struct { core::MouseAreaInfo area; const char* text; } cases[] = {
      {{72, 97, 26, 236, 5, gauge::mouse_flags::kLeftDrag}, "(72, 97, 26, 236) drag"},
      {{1, 2, 3, 4, 1, gauge::mouse_flags::kLeftClick}, "(1, 2, 3, 4) click"},
      {{121, 105, 12, 25, 1, gauge::mouse_flags::kLeftClick | gauge::mouse_flags::kRepeat},
       "(121, 105, 12, 25) click+repeat"},
      {{0, 0, 0, 0, -1, 0}, "(0, 0, 0, 0) no action"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(core::describe_area(c.area), c.text);
}

}  // namespace
