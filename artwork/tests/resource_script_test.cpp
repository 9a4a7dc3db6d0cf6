#include "artwork/resource_script.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace art {
namespace {

// The id in decimal, the path quoted as given (spaces and all), one line each.
TEST(ResourceScript, NamesTheFileUnderItsIdOrRefusesAPathItCannotQuote) {
  EXPECT_EQ(resource_line(0x1200, "out/needle.bmp"), "4608 BITMAP \"out/needle.bmp\"\n");
  EXPECT_EQ(resource_line(256, "a dir/face.bmp"), "256 BITMAP \"a dir/face.bmp\"\n");
  EXPECT_THROW(resource_line(256, "bad\"dir/face.bmp"), std::runtime_error);
}

}  // namespace
}  // namespace art
