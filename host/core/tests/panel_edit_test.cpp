// Editing the gauge lines of a panel file: only the lines edited change, byte for byte.
#include "host/core/panel_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "host/core/variables.h"

namespace {

// Comments, a section the workbench ignores, unknown keys, odd spacing and case, a comment
// after a gauge line, parameters, a line it cannot read, and a second window.
constexpr char kPanel[] =
    "// the panel\n"
    "[Window Titles]\n"
    "Window00=Main\n"
    "\n"
    "[Window00]\n"
    "size_mm=1024,768\n"
    "// flight\n"
    "gauge00=ZB_Quen_VSI!ZB_Quen_VSI, 10, 20, 147, 147   ; the VSI\n"
    "GAUGE01 = ZB_Quen_Att,200,20\n"
    "gauge02=bad!bad, x, 1\n"
    "gauge03=ZB_Quen_Throt!ZB_Quen_Throt, 400, 30, 100, 120, some, parameters\n"
    "unknown_key=whatever\n"
    "\n"
    "[VIEWS]\n"
    "VIEW_FORWARD_WINDOWS=MAIN_PANEL\n"
    "[Window01]\n"
    "gauge00=ZB_Quen_RMI, 0, 0\n";

std::string with_crlf(std::string text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(PanelEdit, RewritesOnlyTheNumbersOfTheLinesThatChanged) {
  core::PanelDocument doc(kPanel, "window00");
  ASSERT_EQ(doc.size(), 3u);  // the line it cannot read is no gauge, and stays
  EXPECT_EQ(doc.text(), kPanel);
  EXPECT_FALSE(doc.modified());

  struct Case {
    const char* what;
    size_t index;
    int x, y;
    std::optional<int> width, height;
    const char* line;  // the line as written
  } cases[] = {
      {"a move keeps the spacing and the comment", 0, 12, 25, 147, 147,
       "gauge00=ZB_Quen_VSI!ZB_Quen_VSI, 12, 25, 147, 147   ; the VSI"},
      {"a size given to a line without one", 1, 200, 20, 150, 160,
       "GAUGE01 = ZB_Quen_Att,200,20, 150, 160"},
      {"a width alone", 1, 200, 20, 150, std::nullopt, "GAUGE01 = ZB_Quen_Att,200,20, 150"},
      {"a resize keeps the parameters", 2, 401, 30, 90, 108,
       "gauge03=ZB_Quen_Throt!ZB_Quen_Throt, 401, 30, 90, 108, some, parameters"},
      {"negative places", 2, -5, -6, 100, 120,
       "gauge03=ZB_Quen_Throt!ZB_Quen_Throt, -5, -6, 100, 120, some, parameters"},
      {"a height alone", 2, 400, 30, 100, 140,
       "gauge03=ZB_Quen_Throt!ZB_Quen_Throt, 400, 30, 100, 140, some, parameters"},
  };
  for (const auto& c : cases) {
    for (const std::string& text : {std::string(kPanel), with_crlf(kPanel)}) {
      bool crlf = text.find('\r') != std::string::npos;
      core::PanelDocument d(text, "Window00");
      core::PanelGauge g = d.gauges()[c.index];
      int line = g.line;
      g.x = c.x, g.y = c.y, g.width = c.width, g.height = c.height;
      d.change(c.index, g);
      std::string out = d.text();
      std::string expected = text;
      size_t at = 0;
      for (int n = 1; n < line; ++n) at = expected.find('\n', at) + 1;
      size_t end = expected.find(crlf ? "\r\n" : "\n", at);
      expected.replace(at, end - at, c.line);
      EXPECT_EQ(out, expected) << c.what << (crlf ? " (CRLF)" : "");
      // And the file reads back as edited.
      auto back = core::parse_panel_config(out, "p").windows[0].gauges[c.index];
      EXPECT_EQ(back.x, c.x) << c.what;
      EXPECT_EQ(back.width, c.width) << c.what;
      EXPECT_EQ(back.parameters, d.gauges()[c.index].parameters) << c.what;
    }
  }
}

TEST(PanelEdit, RemovesAndAddsLinesInOrderWithFreeKeysAndTheFilesLineEnds) {
  std::string readable = kPanel;
  const std::string bad = "gauge02=bad!bad, x, 1\n";
  readable.erase(readable.find(bad), bad.size());
  for (const std::string& text : {readable, with_crlf(readable)}) {
    bool crlf = text.find('\r') != std::string::npos;
    std::string end = crlf ? "\r\n" : "\n";
    core::PanelDocument doc(text, "Window00");
    EXPECT_EQ(doc.remove(1), "gauge03 renumbered gauge02");  // GAUGE01, its line end with it
    core::PanelGauge added;
    added.module = added.gauge = "ZB_Quen_RMI";
    added.x = 600, added.y = 10, added.width = 170, added.height = 167;
    doc.insert(1, added);   // between gauge00 and gauge03
    doc.insert(99, added);  // at the end of the window
    std::string out = doc.text();
    std::string expected = text;
    std::string att = "GAUGE01 = ZB_Quen_Att,200,20" + end;
    std::string rmi = "ZB_Quen_RMI!ZB_Quen_RMI, 600, 10, 170, 167" + end;
    expected.replace(expected.find(att), att.size(), "gauge03=" + rmi);
    std::string throt = "some, parameters" + end;
    expected.insert(expected.find(throt) + throt.size(), "gauge04=" + rmi);
    expected.replace(expected.find("gauge03=ZB_Quen_Throt"), 7, "gauge02");
    EXPECT_EQ(out, expected) << (crlf ? "CRLF" : "LF");
    // The other window is left alone even where it has the same keys.
    EXPECT_NE(out.find("[Window01]" + end + "gauge00=ZB_Quen_RMI, 0, 0" + end), std::string::npos);
  }
  // A file without a line end at its end gets one before a line added after its last.
  core::PanelDocument open_ended("[Window00]\ngauge00=A, 1, 2", "Window00");
  core::PanelGauge g;
  g.module = "B";
  open_ended.insert(1, g);
  EXPECT_EQ(open_ended.text(), "[Window00]\ngauge00=A, 1, 2\ngauge01=B, 0, 0\n");
  EXPECT_THROW(core::PanelDocument("[Window00]\n", "Window07"), core::InputError);
}

// A line added goes where its gauge stands in the window's list: first, before the first gauge
// line; into a window without gauges, after its last key and before the blank lines that end
// it. It keeps a key of its own only while no other line has it, and its parameters.
TEST(PanelEdit, AddedLinesGoWhereTheListPutsThemWithAFreeKeyAndTheirParameters) {
  core::PanelDocument doc(kPanel, "Window00");
  core::PanelGauge copy = doc.gauges()[0];  // key gauge00, taken
  copy.x = 50;
  copy.parameters = "a, b";
  doc.insert(0, copy);
  std::string expected = kPanel;
  const std::string first = "gauge00=ZB_Quen_VSI!ZB_Quen_VSI, 10, 20";
  expected.insert(expected.find(first),
                  "gauge04=ZB_Quen_VSI!ZB_Quen_VSI, 50, 20, 147, 147, a, b\n");
  EXPECT_EQ(doc.text(), expected);

  core::PanelDocument empty("[Window00]\nsize_mm=100\n\n\n[Window01]\ngauge00=A, 1, 2\n",
                            "Window00");
  core::PanelGauge g;
  g.module = "B";
  g.key = "gauge03";  // free: kept
  empty.insert(0, g);
  EXPECT_EQ(empty.text(),
            "[Window00]\nsize_mm=100\ngauge03=B, 0, 0\n\n\n[Window01]\ngauge00=A, 1, 2\n");
}

TEST(PanelEdit, UndoAndRedoRestoreTheTextToTheByteAcrossSaves) {
  core::PanelDocument doc(kPanel, "Window00");
  std::string original = doc.text();
  core::PanelGauge g = doc.gauges()[0];
  g.x += 7;
  doc.change(0, g);
  doc.change(0, g);  // the same again is no step
  doc.remove(2);
  std::string edited = doc.text();
  EXPECT_NE(edited.find("gauge00=ZB_Quen_VSI!ZB_Quen_VSI, 17, 20, 147, 147   ; the VSI\n"),
            std::string::npos);
  EXPECT_EQ(edited.find("ZB_Quen_Throt"), std::string::npos);
  EXPECT_TRUE(doc.modified());

  doc.saved();  // written: the lines refer to the new text
  EXPECT_FALSE(doc.modified());
  EXPECT_EQ(doc.saved_text(), edited);
  EXPECT_TRUE(doc.undo());  // gauge03 back, as a line of its own with its own key
  EXPECT_TRUE(doc.undo());  // gauge00 back where it was
  EXPECT_FALSE(doc.undo());
  EXPECT_EQ(doc.text(), original);
  EXPECT_TRUE(doc.modified());
  EXPECT_TRUE(doc.redo());
  EXPECT_TRUE(doc.redo());
  EXPECT_FALSE(doc.redo());
  EXPECT_EQ(doc.text(), edited);
  EXPECT_FALSE(doc.modified());

  // A new edit forgets what could be redone.
  doc.undo();
  g.y += 1;
  doc.change(0, g);
  EXPECT_FALSE(doc.can_redo());
}

// The simulator stops at the first missing gauge number: a line removed numbers the lines
// after it down by one, only their keys changed, so that the file is read whole as before.
TEST(PanelEdit, ARemovedLineNumbersTheLinesAfterItDown) {
  // clang-format off
  const struct {
    const char* text;
    size_t index;
    const char* after;    // the text after the removal; empty: refused, nothing changed
    const char* renumbered;
  } cases[] = {
      {"[Window00]\ngauge00=A, 1, 2\n Gauge01 =B, 3, 4 ; b\ngauge2=C, 5, 6\r\n[Window01]\ngauge01=D, 0, 0\n", 0,
       "[Window00]\n Gauge00 =B, 3, 4 ; b\ngauge1=C, 5, 6\r\n[Window01]\ngauge01=D, 0, 0\n",
       "Gauge01 to gauge2 renumbered Gauge00 to gauge1"},
      // The last number: nothing to renumber.
      {"[Window00]\ngauge00=A, 1, 2\ngauge01=B, 3, 4\n", 1, "[Window00]\ngauge00=A, 1, 2\n", ""},
      // Lines in any order: those numbered higher move down, wherever they stand.
      {"[Window00]\ngauge02=C, 0, 0\ngauge00=A, 0, 0\ngauge01=B, 0, 0\n", 1,
       "[Window00]\ngauge01=C, 0, 0\ngauge00=B, 0, 0\n", "gauge01 to gauge02 renumbered gauge00 to gauge01"},
      // A gap the file had stays one: the lines after it move down with the rest.
      {"[Window00]\ngauge00=A, 0, 0\ngauge01=B, 0, 0\ngauge03=C, 0, 0\n", 0,
       "[Window00]\ngauge00=B, 0, 0\ngauge02=C, 0, 0\n", "gauge01 to gauge03 renumbered gauge00 to gauge02"},
      // A malformed line or a repeated key after it cannot move with them: refused.
      {"[Window00]\ngauge00=A, 0, 0\ngauge01=B, x, 0\ngauge02=C, 0, 0\n", 0, "", ""},
      {"[Window00]\ngauge00=A, 0, 0\ngauge01=B, 0, 0\ngauge01=C, 0, 0\n", 0, "", ""},
      // Nor may a repeated key take the place of the line removed.
      {"[Window00]\ngauge00=A, 0, 0\ngauge01=B, 0, 0\ngauge01=C, 0, 0\n", 1, "", ""},
      // Before them it may go.
      {"[Window00]\ngauge00=A, 0, 0\ngauge01=B, x, 0\ngauge02=C, 0, 0\n", 1,
       "[Window00]\ngauge00=A, 0, 0\ngauge01=B, x, 0\n", ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    core::PanelDocument doc(c.text, "Window00");
    if (!*c.after) {
      EXPECT_THROW(doc.remove(c.index), core::InputError) << c.text;
      EXPECT_FALSE(doc.can_undo()) << c.text;
      EXPECT_EQ(doc.text(), c.text);
      continue;
    }
    EXPECT_EQ(doc.remove(c.index), c.renumbered) << c.text;
    EXPECT_EQ(doc.text(), c.after) << c.text;
    const auto& w = core::parse_panel_config(doc.text(), "p").windows[0];
    if (core::parse_panel_config(c.text, "p").windows[0].gauge_stop < 0) {
      EXPECT_EQ(w.gauge_stop, -1) << "a gap opened: " << c.text;
    }
    // Undo gives the file back to the byte, before a save and after one.
    doc.saved();
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.text(), c.text);
    doc.saved();
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.text(), c.after);
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.text(), c.text);
  }
}

// A window moved on the screen is a step among the gauge edits: undone and redone in order.
TEST(PanelEdit, AWindowMoveIsAStepOfUndoAmongTheOthers) {
  core::PanelDocument doc(kPanel, "Window00");
  doc.start_at(std::pair(0.5, 0.5));  // no step
  EXPECT_FALSE(doc.can_undo());
  core::PanelGauge g = doc.gauges()[0];
  g.x = 99;
  doc.move_window(std::pair(0.25, 0.5));
  doc.move_window(std::pair(0.25, 0.5));  // the same again is no step
  doc.change(0, g);
  doc.move_window(std::nullopt);
  EXPECT_EQ(doc.text().find("window_pos"), std::string::npos);  // the place is not in the text
  doc.saved();
  EXPECT_TRUE(doc.undo());
  EXPECT_EQ(doc.window_place(), std::pair(0.25, 0.5));
  EXPECT_EQ(doc.gauges()[0].x, 99);
  EXPECT_TRUE(doc.undo());
  EXPECT_EQ(doc.gauges()[0].x, 10);
  EXPECT_EQ(doc.window_place(), std::pair(0.25, 0.5));
  EXPECT_TRUE(doc.undo());
  EXPECT_EQ(doc.window_place(), std::pair(0.5, 0.5));
  EXPECT_FALSE(doc.undo());
  EXPECT_EQ(doc.text(), kPanel);
  EXPECT_TRUE(doc.redo());
  EXPECT_EQ(doc.window_place(), std::pair(0.25, 0.5));
}

// The text another document of the file would have written (edits not saved by a window that
// ended), taken up: the same text, each gauge matched to its line by key, one step of undo.
TEST(PanelEdit, AdoptsTheEditsOfAnotherTextOfTheFileByKey) {
  core::PanelDocument theirs(kPanel, "Window00");
  core::PanelGauge g = theirs.gauges()[0];
  g.x = 11;
  theirs.change(0, g);
  theirs.remove(2);
  core::PanelGauge added = g;
  added.key = "gauge07";
  added.y = 90;
  theirs.insert(1, added);
  const std::string recovered = theirs.text();

  core::PanelDocument doc(kPanel, "Window00");
  doc.adopt(recovered);
  EXPECT_EQ(doc.text(), recovered);
  EXPECT_TRUE(doc.modified());
  EXPECT_TRUE(doc.undo());
  EXPECT_FALSE(doc.undo());
  EXPECT_EQ(doc.text(), kPanel);
  EXPECT_THROW(doc.adopt("[Window05]\n"), core::InputError);

  // Lines numbered down by a removal are matched to their own lines, not to the keys' old ones.
  const char* three = "[Window00]\ngauge00=A, 1, 2\ngauge01=B, 3, 4\ngauge02=C, 5, 6\n";
  core::PanelDocument removed(three, "Window00");
  removed.remove(0);
  core::PanelDocument taken(three, "Window00");
  taken.adopt(removed.text());
  EXPECT_EQ(taken.text(), "[Window00]\ngauge00=B, 3, 4\ngauge01=C, 5, 6\n");
  EXPECT_TRUE(taken.undo());
  EXPECT_EQ(taken.text(), three);
}

TEST(PanelLayout, SnapsToTheNearestNeighbourEdgeElseToTheGrid) {
  const core::PanelRect others[] = {{0, 0, 100, 100}, {300, 0, 50, 50}};
  struct Case {
    core::PanelRect moving;
    int grid;
    core::PanelRect snapped;
    std::optional<int> guide_x, guide_y;
  } cases[] = {
      {{104, 3, 40, 40}, 0, {100, 0, 40, 40}, 100, 0},  // left to a right edge, top to a top
      {{255, 140, 40, 40}, 0, {260, 140, 40, 40}, 300, std::nullopt},  // right edge to a left edge
      {{180, 180, 40, 40}, 0, {180, 180, 40, 40}, std::nullopt, std::nullopt},   // nothing near
      {{183, 176, 40, 40}, 10, {180, 180, 40, 40}, std::nullopt, std::nullopt},  // the grid
      {{103, 176, 40, 40}, 10, {100, 180, 40, 40}, 100, std::nullopt},  // an edge before the grid
  };
  for (const auto& c : cases) {
    core::SnapResult r = core::snap_move(c.moving, others, c.grid, 6);
    EXPECT_EQ(r.rect.x, c.snapped.x) << c.moving.x << "," << c.moving.y;
    EXPECT_EQ(r.rect.y, c.snapped.y) << c.moving.x << "," << c.moving.y;
    EXPECT_EQ(r.rect.width, c.moving.width);
    EXPECT_EQ(r.guide_x, c.guide_x) << c.moving.x;
    EXPECT_EQ(r.guide_y, c.guide_y) << c.moving.y;
  }
  core::Gaps g = core::gaps_to_neighbours({120, 10, 40, 40}, others);
  EXPECT_EQ(g.left, 20);
  EXPECT_EQ(g.right, 140);
  EXPECT_EQ(g.above, std::nullopt);
  EXPECT_EQ(g.below, std::nullopt);
}

TEST(PanelLayout, ACornerDragKeepsTheOppositeCornerAndTheProportionsWhenAsked) {
  const core::PanelRect s{100, 100, 200, 100};
  struct Case {
    int corner, dx, dy;
    double ratio;
    core::PanelRect r;
  } cases[] = {
      {2, 20, 5, 0, {100, 100, 220, 105}},
      {2, 20, 5, 2, {100, 100, 220, 110}},  // the width changed more: the height follows
      {2, 2, 30, 2, {100, 100, 260, 130}},  // the height changed more
      {0, 20, 0, 2, {120, 110, 180, 90}},   // top-left: the bottom-right stays
      {1, 20, 0, 0, {100, 100, 220, 100}},
      {3, 10, -10, 0, {110, 100, 190, 90}},
      {0, 500, 500, 0, {299, 199, 1, 1}},  // never below a pixel
  };
  for (const auto& c : cases) {
    core::PanelRect r = core::resize_by_corner(s, c.corner, c.dx, c.dy, c.ratio);
    EXPECT_EQ(r.x, c.r.x) << c.corner << " " << c.dx << " " << c.dy;
    EXPECT_EQ(r.y, c.r.y) << c.corner << " " << c.dx << " " << c.dy;
    EXPECT_EQ(r.width, c.r.width) << c.corner << " " << c.dx << " " << c.dy;
    EXPECT_EQ(r.height, c.r.height) << c.corner << " " << c.dx << " " << c.dy;
  }
}

TEST(PanelEdit, AWindowsPlaceIsWrittenIntoItsLineOrAddedWhereAsked) {
  const std::string text =
      "[Window00]\r\nsize_mm=10\r\n[Window01]\r\nvisible=0\r\nwindow_pos = 0.5, 0.25 ; radios\r\n"
      "[Window02]\r\nvisible=1\r\n";
  // clang-format off
  const struct { const char* section; bool add; std::string want; } cases[] = {
      {"Window01", false,
       "[Window00]\r\nsize_mm=10\r\n[Window01]\r\nvisible=0\r\nwindow_pos = 0.125,0.750 ; radios\r\n"
       "[Window02]\r\nvisible=1\r\n"},
      {"window02", true,
       "[Window00]\r\nsize_mm=10\r\n[Window01]\r\nvisible=0\r\nwindow_pos = 0.5, 0.25 ; radios\r\n"
       "[Window02]\r\nwindow_pos=0.125,0.750\r\nvisible=1\r\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string out = core::set_window_pos(text, c.section, 0.125, 0.75, c.add);
    EXPECT_EQ(out, c.want) << c.section;
    auto w = core::find_window(core::parse_panel_config(out, "p.cfg"), c.section, "p.cfg");
    EXPECT_EQ(w.window_pos, std::pair(0.125, 0.75));
  }
  // Not added unasked; a section that is not there.
  EXPECT_THROW(core::set_window_pos(text, "Window02", 0.1, 0.1, false), core::InputError);
  EXPECT_THROW(core::set_window_pos(text, "Window09", 0.1, 0.1, true), core::InputError);
}

}  // namespace
