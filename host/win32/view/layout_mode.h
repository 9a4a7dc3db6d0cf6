// The live window's layout mode: on the running panel a gauge is selected, moved, resized,
// nudged, removed or added, each edit a step of undo, and the panel file written back with only
// the edited gauge lines changed.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "host/core/panel_edit.h"
#include "host/win32/view/session.h"

namespace view {

class LayoutMode {
 public:
  static constexpr int kGrid = 10;      // panel pixels
  static constexpr int kSnapReach = 6;  // canvas pixels
  static constexpr int kHandle = 7;     // a corner handle's size, canvas pixels

  // The panel file `path` that the session shows. Throws core::InputError when it cannot be
  // read or has not the window shown.
  LayoutMode(Session& session, std::string path);

  // The mouse, at panel pixels: a press selects the gauge under it (or grabs a corner handle of
  // the gauge selected); a move drags it, snapped; the release makes the move one edit.
  void press(int x, int y, double zoom);
  void move(int x, int y, bool free_proportions);
  void release();
  // The arrows nudge the selected gauge one pixel (ten with Shift), Delete removes its line,
  // Esc selects nothing. False for a key it does not take.
  bool key(UINT virtual_key, bool shift);

  // A line for the module's gauge at its own size with its top-left corner at (x, y), selected.
  void add(const std::string& module, const std::string& gauge, int x, int y);
  bool undo();
  bool redo();
  bool modified() const { return doc_.modified(); }
  // Writes the file in place: the text to a new file beside it, the old one kept as FILE.bak,
  // the new one renamed over it. Returns why it could not, or "" (the edits stay either way).
  std::string save();
  const std::string& path() const { return path_; }

  bool grid() const { return grid_; }
  void toggle_grid() { grid_ = !grid_; }
  std::optional<size_t> selected() const;
  bool select(const std::string& key);  // the gauge line of that key; false when none has it

  // The selection, its handles and, while it is dragged, the edges it lined up with and the
  // gaps to its neighbours; a picture at `zoom` canvas pixels a panel pixel.
  void draw(HDC dc, double zoom, HFONT font) const;
  LPCSTR cursor_at(int x, int y, double zoom) const;
  std::string status() const;  // the selected gauge's line, place and size

 private:
  enum class Drag { None, Move, Resize };
  void sync();  // the panel's items made the document's gauges
  std::optional<size_t> index_of(int id) const;
  std::optional<int> corner_at(int x, int y, double zoom) const;
  std::vector<core::PanelRect> others(size_t index) const;
  void apply(size_t index, core::PanelRect r);  // to the running item, not yet an edit

  Session& session_;
  std::string path_;
  core::PanelDocument doc_;
  std::vector<int> item_ids_;  // the document's gauge of each panel item
  int selected_ = 0;           // an id; 0: none
  bool grid_ = false;
  Drag drag_ = Drag::None;
  int corner_ = 0;
  int start_x_ = 0, start_y_ = 0;
  core::PanelRect start_{};
  bool dragged_ = false;
  double zoom_ = 1;
  std::optional<int> guide_x_, guide_y_;
};

}  // namespace view
