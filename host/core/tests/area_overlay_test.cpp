// The mouse-area overlay's picture: outlines where the areas are, labels apart and inside.
#include <gtest/gtest.h>

#include <set>

#include "framework/format.h"
#include "host/core/compose.h"
#include "host/core/area_overlay.h"

namespace {

using gauge::mouse_flags::kLeftClick;
using gauge::mouse_flags::kLeftDrag;
using gauge::mouse_flags::kRepeat;

bool overlap(core::PanelRect a, core::PanelRect b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Three areas close together, one too small for its label, and a tooltip over them all.
// clang-format off
const core::AreaMark kAreas[] = {
    {{10, 10, 120, 30}, kLeftClick, "65798 heading, click, hand"},
    {{10, 44, 20, 20}, kLeftClick | kRepeat, "65879 set direction up, click+repeat, up arrow"},
    {{40, 44, 20, 60}, kLeftDrag, "65820 throttle 1 set, drag, hand"},
};
// clang-format on
const core::TipMark kTips[] = {{{0, 0, 300, 120}, "Autopilot"}};

TEST(AreaOverlay, OutlinesEachAreaInItsKindsColourAndKeepsTheLabelsApartInThePicture) {
  for (int column : {-1, 140}) {
    core::Image image(300, 120, core::pack(0, 0, 0));
    std::vector<core::PanelRect> labels = core::draw_areas(image, kAreas, kTips, 1, column);
    ASSERT_EQ(labels.size(), 4u);  // three areas and the tooltip
    for (size_t i = 0; i < labels.size(); ++i) {
      const auto& r = labels[i];
      // Beside their areas the labels stay in the picture; a column is as wide as its caller
      // makes the picture.
      if (column < 0) {
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 300 && r.y + r.height <= 120)
            << "label " << i;
      }
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(overlap(labels[i], labels[j])) << i << " and " << j << " at " << column;
    }
    // The left edges of the areas, below their own labels.
    EXPECT_EQ(image.at(10, 25), core::area_colour(kLeftClick));
    EXPECT_EQ(image.at(10, 60), core::area_colour(kRepeat));
    EXPECT_EQ(image.at(41, 100), core::area_colour(kLeftDrag));
    EXPECT_NE(core::area_colour(kLeftClick), core::area_colour(kRepeat));
    EXPECT_NE(core::area_colour(kLeftClick), core::area_colour(kLeftDrag));
    // Inside an area where no label is, the picture shows through.
    EXPECT_EQ(image.at(50, 95), core::pack(0, 0, 0));
    if (column >= 0) {
      for (size_t i = 0; i < 3; ++i) EXPECT_GE(labels[i].x, column);
    }
  }
}

// An area answering several actions is outlined in the colour of the one that changes most how
// it is used: a drag over a repeat over a click; one answering none as a click.
TEST(AreaOverlay, AnAreaOfSeveralActionsTakesTheColourOfItsStrongest) {
  const struct {
    uint32_t flags, as;
  } kCases[] = {
      {kLeftClick | kLeftDrag, kLeftDrag},
      {kLeftDrag | kRepeat, kLeftDrag},
      {kLeftClick | kLeftDrag | kRepeat, kLeftDrag},
      {kLeftClick | kRepeat, kRepeat},
      {0, kLeftClick},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(core::area_colour(c.flags), core::area_colour(c.as)) << std::hex << c.flags;
  EXPECT_NE(core::area_colour(kRepeat), core::area_colour(kLeftDrag));
}

TEST(AreaOverlay, TheFontDrawsEachCharacterInItsOwnCell) {
  EXPECT_EQ(core::text_width("abc"), 18);
  EXPECT_EQ(core::text_width("abc", 2), 36);
  core::Image image(12, core::kTextHeight, 0);
  core::draw_text(image, 0, 0, "|-", core::pack(255, 255, 255));
  for (int y = 0; y < core::kTextHeight; ++y) EXPECT_EQ(image.at(2, y), core::pack(255, 255, 255));
  for (int x = 6; x < 11; ++x) EXPECT_EQ(image.at(x, 3), core::pack(255, 255, 255));
  EXPECT_EQ(image.at(6, 2), 0u);
  EXPECT_EQ(image.at(5, 3), 0u);  // the gap between the cells
}

// Letters beyond ASCII come from the embedded outline font, one cell each like the bitmap
// font's: each is drawn, none as the "?" of a character the font lacks, and no two alike.
TEST(AreaOverlay, TheFontDrawsLatinGreekAndCyrillicLettersEachInItsOwnCell) {
  const core::Pixel white = core::pack(255, 255, 255);
  // A cell with a row above and below the text, where accents and descenders reach.
  const auto cell = [&](std::string_view text, int scale) {
    core::Image image(core::text_width(text, scale) + 2 * scale, (core::kTextHeight + 4) * scale,
                      0);
    core::draw_text(image, scale, 2 * scale, text, white, scale);
    return image.pixels;
  };
  const char* letters[] = {"\xC3\xA9", "\xC3\xA8", "\xC3\x89", "\xC3\xA4", "\xC3\xB1", "\xC3\x9F",
                           "\xC4\x8D", "\xC5\x82", "\xC5\x91", "\xCE\xB1", "\xCE\xA9", "\xD0\x96",
                           "\xD0\xA8", "\xD1\x8F", "\xD0\xB6", "e",        "E"};
  for (int scale : {1, 2}) {
    const auto question = cell("?", scale), blank = cell(" ", scale);
    std::set<std::vector<core::Pixel>> seen;
    for (const char* letter : letters) {
      EXPECT_EQ(core::text_width(letter, scale), 6 * scale) << letter;
      const auto drawn = cell(letter, scale);
      EXPECT_NE(drawn, question) << letter;
      EXPECT_NE(drawn, blank) << letter;
      EXPECT_TRUE(seen.insert(drawn).second) << letter << " looks like another letter";
    }
    // A word is its letters side by side.
    core::Image word(5 * 6 * scale, (core::kTextHeight + 4) * scale, 0);
    core::draw_text(word, 0, 2 * scale,
                    "P\xC3\xA9\xD0\x96\xCE\xA9"
                    "a",
                    white, scale);
    for (int i = 0; i < 5; ++i) {
      const char* each[] = {"P", "\xC3\xA9", "\xD0\x96", "\xCE\xA9", "a"};
      core::Image one(6 * scale, word.height, 0);
      core::draw_text(one, 0, 2 * scale, each[i], white, scale);
      for (int y = 0; y < word.height; ++y)
        for (int x = 0; x < 5 * scale; ++x)
          ASSERT_EQ(word.at(i * 6 * scale + x, y), one.at(x, y)) << each[i] << " " << x << "," << y;
    }
  }
  // A byte that is not UTF-8 is one "?", and so is a character the font lacks or a control.
  const struct {
    const char* text;
    const char* shown;
  } odd[] = {{"\xE9", "?"},         {"\xC3", "?"}, {"\xC0\xAF", "??"},
             {"\xE4\xB8\xAD", "?"}, {"\x01", "?"}, {"a\xE2\x82", "a??"}};
  for (const auto& o : odd) {
    EXPECT_EQ(core::text_width(o.text), core::text_width(o.shown)) << o.text;
    EXPECT_EQ(cell(o.text, 1), cell(o.shown, 1)) << o.text;
  }
}

// The contact sheet's labels are the windows' titles as they are written.
TEST(AreaOverlay, TheContactSheetLabelsShowTheirLettersBeyondAscii) {
  const core::Image picture(40, 20, core::pack(90, 90, 90));
  const auto sheet = [&](std::string label) {
    const core::SheetEntry entry[] = {{&picture, std::move(label)}};
    return core::contact_sheet(entry).pixels;
  };
  const auto accented = sheet(
      "P\xC3\xA9"
      "dale \xD0\x96\xD1\x83\xD0\xBA");
  EXPECT_NE(accented, sheet("P?dale ???"));
  EXPECT_NE(accented, sheet("Pedale \xD0\x96\xD1\x83\xD0\xBA"));
  EXPECT_NE(accented, sheet("P\xC3\xA9"
                            "dale \xD0\xA8\xD1\x83\xD0\xBA"));
  EXPECT_EQ(accented, sheet("P\xC3\xA9"
                            "dale \xD0\x96\xD1\x83\xD0\xBA"));
}

}  // namespace
