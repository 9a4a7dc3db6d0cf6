// The mouse-area overlay's picture: outlines where the areas are, labels apart and inside.
#include <gtest/gtest.h>

#include "framework/format.h"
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

}  // namespace
