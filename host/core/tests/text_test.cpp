/*
 * Checks the text helpers with literal inputs beside their expected results, and file reading by a
 * round trip through the temporary folder.
 */
#include "host/core/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

TEST(Text, TrimTakesWhiteSpaceFromBothEndsOnly) {
  // clang-format off
  const struct { const char* in; const char* out; } cases[] = {
      {"", ""}, {" \t\r\n", ""}, {"  a b \t", "a b"}, {"x\r", "x"}, {"\tname = 1 ", "name = 1"},
  };
  // clang-format on
  for (auto c : cases) EXPECT_EQ(core::trim(c.in), c.out) << '"' << c.in << '"';
}

TEST(Text, CaseIsFoldedForAsciiLettersOnly) {
  EXPECT_EQ(core::lower("ZB_Quen_Throt.GAU"), "zb_quen_throt.gau");
  // The byte 0xC4 lies outside ASCII and must come back unchanged, whatever letter a code page
  // gives it.
  EXPECT_EQ(core::lower("\xc4-1"), "\xc4-1");
  EXPECT_TRUE(core::same_ignoring_case("Window00", "WINDOW00"));
  EXPECT_FALSE(core::same_ignoring_case("Window00", "Window0"));
  EXPECT_FALSE(core::same_ignoring_case("Window0", "Window00"));
  EXPECT_FALSE(core::same_ignoring_case("gauge_a", "gauge-a"));
}

TEST(Text, ReadFileKeepsEveryByteOrSaysItCannot) {
  const auto path = std::filesystem::temp_directory_path() / "text_test_read_file.bin";
  // The length is passed because the literal holds a zero byte, where a plain C string would end
  // after "a".
  const std::string bytes("a\0b\r\n\xff", 6);
  std::ofstream(path, std::ios::binary) << bytes;
  EXPECT_EQ(core::read_file(path.string()), bytes);
  std::filesystem::remove(path);
  EXPECT_EQ(core::read_file(path.string()), std::nullopt);
}

}  // namespace
