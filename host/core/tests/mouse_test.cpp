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

using gauge::mouse_flags::kLeftClick;
using gauge::mouse_flags::kLeftDrag;
using gauge::mouse_flags::kRepeat;

// What the calls say: the area, the point in it and the flag, one "area:x,y:flag" each.
std::string calls_text(const std::vector<core::MouseCall>& calls) {
  std::string out;
  for (const auto& c : calls) {
    const gauge::MouseActionInfo* a = gauge::mouse_action(c.flag);
    out += (out.empty() ? "" : " ") + std::to_string(c.area) + ":" + std::to_string(c.x) + "," +
           std::to_string(c.y) + ":" + (a ? a->name : "?");
  }
  return out;
}

// A press calls the first area under the point for its click and its drag, in that order; a
// move calls a held drag area only, wherever the pointer goes; a held repeat area is called at
// each repeat interval, at the pointer, until the button is let go.
TEST(MouseDispatch, EachActionIsCalledWhenItsRowSays) {
  core::MouseDispatch d({{0, 0, 10, 10, -1, kLeftClick | kLeftDrag},
                         {20, 0, 10, 10, -1, kLeftClick | kRepeat},
                         {0, 0, 40, 40, -1, kRepeat | kLeftDrag}});
  EXPECT_EQ(calls_text(d.press(3, 4, 0)), "0:3,4:click 0:3,4:drag");
  EXPECT_EQ(calls_text(d.move(50, -2)), "0:50,-2:drag");
  EXPECT_EQ(calls_text(d.advance(1)), "");
  d.release();
  EXPECT_EQ(calls_text(d.move(5, 5)), "");

  EXPECT_EQ(calls_text(d.press(22, 1, 1)), "1:2,1:click");
  EXPECT_EQ(calls_text(d.move(25, 5)), "");
  EXPECT_EQ(calls_text(d.advance(1.05)), "");
  EXPECT_EQ(calls_text(d.advance(1.25)), "1:5,5:repeat 1:5,5:repeat");  // where it is now
  d.release();
  EXPECT_EQ(calls_text(d.advance(2)), "");

  // Pressed where only the third area lies: its drag at the press, its repeats where it moved.
  EXPECT_EQ(calls_text(d.press(15, 30, 0)), "2:15,30:drag");
  EXPECT_EQ(calls_text(d.move(16, 31)), "2:16,31:drag");
  EXPECT_EQ(calls_text(d.advance(0.1)), "2:16,31:repeat");
  EXPECT_EQ(calls_text(d.press(100, 100, 0)), "");  // outside every area: nothing held
  EXPECT_FALSE(d.held());
  EXPECT_EQ(calls_text(d.advance(5)), "");
}

}  // namespace
