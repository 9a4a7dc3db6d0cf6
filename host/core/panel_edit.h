// Editing the gauge lines of one window of a panel file, as the live window's layout mode does:
// every other line, comment, key, section and line end of the file stays as it was, and a gauge
// line that changed keeps its key, its module and gauge names, its parameter field and its
// comment, with only its numbers rewritten.
//
// Also the geometry of laying gauges out by hand: snapping a rectangle being moved to its
// neighbours' edges or to a grid, and the gaps between it and its neighbours.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/panel_config.h"

namespace core {

// The text with the gauge lines of window `section` (matched without regard to case) made what
// `gauges` says, in that order:
// - a gauge whose `line` names a gauge line of the section stands for that line: the line is
//   kept byte for byte when the gauge is as the line reads, else its numbers are rewritten;
// - a gauge line of the section that no gauge names is removed, its line end with it;
// - a gauge with line 0 is a new line, after the line of the gauge before it in `gauges` (or
//   after the section's last gauge line, or its last line), with its key unless the section
//   has that key already, else the next free gaugeNN; in the line end style of the file.
// Throws InputError when the text has no such section.
std::string rewrite_panel_text(std::string_view text, std::string_view section,
                               std::span<const PanelGauge> gauges);

// The text with window `section`'s window_pos= made "X,Y" (parts of the screen, three decimals):
// its line's value rewritten, key, blanks and comment kept, or, with `add` and no such line, a
// line added after the section's header. Every other byte stays. Throws InputError when the
// text has no such section, or no window_pos= line and not `add`.
std::string set_window_pos(std::string_view text, std::string_view section, double x, double y,
                           bool add);

// "Module!Gauge, x, y[, width[, height[, parameters]]]": the value of a new gauge line.
std::string gauge_value(const PanelGauge& gauge);

// The gauges of one window of a panel file being edited: each change one step of undo and
// redo, and the text to write for what they are now. Gauges keep their identity across saves,
// so that an edit undone after a save rewrites the same line back.
class PanelDocument {
 public:
  // Throws InputError when the text has no window `section`.
  PanelDocument(std::string text, std::string section, std::string name = "panel.cfg");

  // The gauges now, in file order; `line` is the line in the text last saved (0: not in it).
  std::vector<PanelGauge> gauges() const;
  size_t size() const { return now_.size(); }
  // Each gauge's identity, the same through every edit and save: a view of the gauges can
  // follow removals and insertions by it.
  std::vector<int> ids() const;

  // Each edit is one step of undo; one that changes nothing is no step.
  void change(size_t index, const PanelGauge& gauge);  // one gauge's place or size
  // The lines numbered after the one removed are numbered down by one (only their keys
  // change), so that the simulator still reads every line; returns what was renumbered
  // ("gauge03 to gauge05 renumbered gauge02 to gauge04"), empty when nothing was. Throws
  // InputError, changing nothing, when a malformed line or a repeated key numbered after it, or
  // a repeat of its own key, would stand in the way.
  std::string remove(size_t index);
  void insert(size_t index, PanelGauge gauge);  // line 0: a new line
  // The gauges made those of the same window in `text`, another text of this file (the edits
  // of a window that ended before it saved them): each matched to a gauge now that names the
  // same module, gauge and parameters, by its key where one has it (keys move when lines are
  // numbered down), the rest new lines; one step of undo. Throws InputError when the text has
  // no such window.
  void adopt(std::string_view text);
  // The window moved on the screen to `place` (parts of the screen; absent: where the file puts
  // it), one step of undo among the others. The text leaves it out: whoever writes the file
  // writes it into the window's window_pos= where it should.
  using Place = std::optional<std::pair<double, double>>;
  void move_window(Place place);
  void start_at(Place place) { place_ = place; }  // where the window is before any edit: no step
  const Place& window_place() const { return place_; }
  bool undo();
  bool redo();
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }

  std::string text() const;  // the file's text for the gauges now
  bool modified() const { return text() != saved_; }
  // The text was written: it is the file now, and the lines refer to it.
  void saved();
  const std::string& saved_text() const { return saved_; }

 private:
  struct Entry {
    int id;
    PanelGauge gauge;
  };
  struct Base {
    int id;
    int line;  // in saved_
  };
  struct State {
    std::vector<Entry> gauges;
    Place place;
  };
  static bool same(const std::vector<Entry>& a, const std::vector<Entry>& b);
  void step(std::vector<Entry> next);
  int line_of(int id) const;
  std::vector<PanelGauge> with_lines(const std::vector<Entry>& entries) const;

  std::string saved_, section_, name_;
  std::vector<int> unheld_;  // the window's numbers of gauge lines not held: malformed, repeated
  std::vector<Entry> now_;
  std::vector<Base> base_;
  Place place_;
  std::vector<State> undo_, redo_;
  std::vector<std::pair<std::vector<Entry>, std::string>> written_;  // the file's texts so far
  int next_id_ = 1;
};

// Moving or resizing a gauge by hand.
struct SnapResult {
  PanelRect rect;
  std::optional<int> guide_x, guide_y;  // the neighbour's edge it lined up with, if any
};

// `moving` moved so that its left or right edge meets a left or right edge of `others` (and its
// top or bottom a top or bottom) when one is within `reach` pixels, the nearest; else, with a
// grid, its top-left corner on the nearest grid point. Its size stays.
SnapResult snap_move(PanelRect moving, std::span<const PanelRect> others, int grid, int reach);

// The gaps from `r` to its nearest neighbour on each side: one that overlaps it across that
// side's direction and lies wholly beyond that side. Absent where there is none.
struct Gaps {
  std::optional<int> left, right, above, below;
};
Gaps gaps_to_neighbours(PanelRect r, std::span<const PanelRect> others);

// A corner drag: `start` resized by moving corner `corner` (0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left) by (dx, dy), the opposite corner staying. With a `ratio`
// (width over height) above 0 the result keeps it, the larger of the two changes deciding.
// Never below 1 x 1 nor above kMaxSize.
PanelRect resize_by_corner(PanelRect start, int corner, int dx, int dy, double ratio = 0);

}  // namespace core
