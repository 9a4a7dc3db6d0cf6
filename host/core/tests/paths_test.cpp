/*
 * Pins down how paths are joined, split and quoted as plain text, with slash and backslash
 * spellings side by side, so a path in Windows form must give the same answer on any system. The
 * tests share no state.
 */
#include "host/core/paths.h"

#include <gtest/gtest.h>

namespace {

// The folder's separator wins: "dist" turns "..\\panel.cfg" into "../panel.cfg". An absolute name
// drops the folder and keeps its own separators.
TEST(Paths, JoinKeepsOneKindOfSeparator) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"dist", "gauges", "dist/gauges"},
      {"dist/", "gauges", "dist/gauges"},
      {".", "panel.cfg", "./panel.cfg"},
      {"C:\\panels", "gauges", "C:\\panels\\gauges"},
      {"C:\\panels", "sub/x.gau", "C:\\panels\\sub\\x.gau"},
      {"dist", "..\\panel.cfg", "dist/../panel.cfg"},
      {"dist", "/abs/panel.cfg", "/abs/panel.cfg"},
      {"dist", "D:\\abs\\panel.cfg", "D:\\abs\\panel.cfg"},
      {"", "x", "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(core::join_path(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(Paths, FoldersStemsAndAbsolutePaths) {
  EXPECT_EQ(core::folder_of("panel.cfg"), ".");
  EXPECT_EQ(core::folder_of("dist/panel.cfg"), "dist");
  EXPECT_EQ(core::folder_of("C:\\a\\b.gau"), "C:\\a");
  EXPECT_EQ(core::folder_of("/panel.cfg"), "/");
  EXPECT_EQ(core::file_stem("dist/gauges/ZB_Quen_Throt.gau"), "ZB_Quen_Throt");
  EXPECT_EQ(core::file_stem("C:\\x\\.hidden"), ".hidden");
  for (const char* p : {"/home/a", "\\x", "C:\\x", "c:/x"}) EXPECT_TRUE(core::is_absolute(p)) << p;
  // "C:x" names a drive but no root, so it still depends on that drive's current folder.
  for (const char* p : {"a/b", "..\\x", "C:x", ""}) EXPECT_FALSE(core::is_absolute(p)) << p;
}

TEST(Paths, QuotesAreCutToAboutEightyCharacters) {
  EXPECT_EQ(core::quote("abc"), "\"abc\"");
  std::string huge(100000, 'x');
  std::string q = core::quote(huge);
  // Eighty characters, dots included (77 + 3), plus the two quotes.
  EXPECT_EQ(q.size(), 82u);
  EXPECT_EQ(q.substr(q.size() - 4), "...\"");
  // Eighty characters are shown whole, one more is cut.
  EXPECT_EQ(core::quote(std::string(80, 'y')), "\"" + std::string(80, 'y') + "\"");
  EXPECT_EQ(core::quote(std::string(81, 'y')), "\"" + std::string(77, 'y') + "...\"");
}

}  // namespace
