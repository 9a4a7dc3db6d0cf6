// The live window's layout mode: on the running panel a gauge is selected, moved, resized,
// nudged, removed or added, each edit a step of undo, and the panel file written back with only
// the edited gauge lines changed.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "host/core/panel_edit.h"
#include "host/win32/view/overlay.h"
#include "host/win32/view/panel_file.h"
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
  ~LayoutMode();  // the recovery file of the edits not saved removed: the window ended well
  LayoutMode(const LayoutMode&) = delete;
  LayoutMode& operator=(const LayoutMode&) = delete;

  // The mouse, at panel pixels: a press selects the gauge under it (or grabs a corner handle of
  // the gauge selected); a move drags it, snapped; the release makes the move one edit. In a
  // pop-up, a press beside the gauges grabs the window itself, which a move moves on the screen.
  void press(int x, int y, Scale zoom);
  void move(int x, int y, bool free_proportions);
  void release();
  // The arrows nudge the selected gauge one pixel (ten with Shift), Delete removes its line,
  // Esc selects nothing. False for a key it does not take.
  bool key(UINT virtual_key, bool shift);

  // A line for the module's gauge at its own size with its top-left corner at (x, y), selected.
  void add(const std::string& module, const std::string& gauge, int x, int y);
  bool undo();
  bool redo();
  // Edits not saved: of the gauge lines, or a moved window's place that a save writes.
  bool modified() const { return to_write() != file_.text(); }
  // Writes the file as PanelFile does (the edits stay either way). Changed: another program
  // changed the file, nothing was written; `overwrite` writes over its changes.
  PanelFile::Result save(bool overwrite = false);
  // The file read again and shown as it is now, the edits dropped. Throws core::InputError.
  void reload();
  // The edits of a window that ended before it saved them (the file's recovery text), made
  // edits of this one, not saved. Throws core::InputError when the text has not the window.
  void restore(const std::string& text);
  const std::string& path() const { return file_.path(); }

  bool grid() const { return grid_; }
  void toggle_grid() { grid_ = !grid_; }
  std::optional<size_t> selected() const;
  bool select(const std::string& key);  // the gauge line of that key; false when none has it

  // The selection, its handles and, while it is dragged, the edges it lined up with and the
  // gaps to its neighbours; a picture at `zoom` canvas pixels a panel pixel.
  void draw(HDC dc, Scale zoom, HFONT font) const;
  LPCSTR cursor_at(int x, int y, Scale zoom) const;
  std::string status() const;  // the selected gauge's line, place and size

 private:
  enum class Drag { None, Move, Resize, Window };
  // What a save writes: the gauge lines as edited, and the window's place where it goes into
  // the file (its window_pos= line, or a new one where asked or once written).
  std::string to_write() const;
  bool writes_place() const;
  void sync();    // the panel's items made the document's gauges
  void edited();  // sync() and the recovery file made the edits not saved
  std::optional<size_t> index_of(int id) const;
  std::optional<int> corner_at(int x, int y, Scale zoom) const;
  std::vector<core::PanelRect> others(size_t index) const;
  void apply(size_t index, core::PanelRect r);  // to the running item, not yet an edit

  Session& session_;
  PanelFile file_;
  core::PanelDocument doc_;
  std::vector<int> item_ids_;  // the document's gauge of each panel item
  int selected_ = 0;           // an id; 0: none
  bool grid_ = false;
  Drag drag_ = Drag::None;
  int corner_ = 0;
  int start_x_ = 0, start_y_ = 0;
  core::PanelRect start_{};
  bool dragged_ = false;
  Scale zoom_;
  bool place_in_file_ = false;  // a save wrote the window's place, or the edits taken up had it
  std::optional<int> guide_x_, guide_y_;
};

}  // namespace view
