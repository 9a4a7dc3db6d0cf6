// The live window's frame: the canvas with the panel, the side panel and the status line, the
// menu and its keys, the frame loop at the panel rate, and the modes the canvas works in: the
// gauges flown with the mouse, the layout mode, the mouse-area overlay, a session recorded.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/image.h"
#include "host/core/render.h"
#include "host/win32/view/session.h"

namespace view {

class Canvas;
class LayoutMode;
class Recorder;
class SidePanel;

class Window {
 public:
  // Creates and shows the window. Throws std::runtime_error when no window can be made (no
  // display).
  Window(Session& session, core::Lighting lighting = core::Lighting::Day);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND handle() const { return window_; }
  HWND canvas() const;
  SidePanel& side() { return *side_; }
  Session& session() { return session_; }

  // The message loop with a frame at every tick of the panel rate, until the window is closed
  // or, with frames > 0, that many frames have been shown.
  void run(long frames = 0);
  void pump();  // the messages waiting, handled as the loop does
  void step();  // one frame now: the session's, then the side panel and the picture
  long frames() const { return frames_; }
  bool closed() const { return window_ == nullptr; }

  // Where panel pixel (x, y) is on the canvas (the centre of the pixel at the zoom).
  POINT canvas_point(int x, int y) const;

  // The commands.
  void toggle_lighting();
  void toggle_calibration();
  void toggle_areas();
  // The windows of the panel: one shown or hidden (Shift+1 for the main window, Shift+2 for
  // the first pop-up, ... in title order), one made the window worked in. False when the layout
  // mode has edits of the window worked in that are not saved.
  bool toggle_window(size_t index);
  bool activate_window(size_t index);
  void zoom(int steps);  // 0: actual size
  // The window sized to show the whole panel, at the largest zoom up to the one now at which
  // it fits the whole work area.
  void fit();
  void show_notice(const std::string& text);  // on the status line
  core::Lighting lighting() const { return lighting_; }
  bool calibration() const { return calibration_; }
  bool areas_shown() const { return areas_; }
  double zoom_factor() const;

  // The layout mode: null when it is off. Turning it on reads the panel file; a window on a
  // module has none to lay out.
  LayoutMode* layout() { return layout_on_ ? layout_.get() : nullptr; }
  void toggle_layout();
  void toggle_grid();
  void save();  // the panel file, when the layout mode has edits
  // Edits a window on this panel file did not save before it ended (FILE.recovery), offered
  // back: taken up as edits not saved, or thrown away.
  void offer_recovery();
  void undo();
  void redo();
  void add_gauge(const std::string& module_path, const std::string& gauge = "");
  bool unsaved() const;
  // Asks whether to save unsaved edits; false when the user would rather stay.
  bool may_close();
  // How the window asks the user: a message box's text and MB_ flags, the button's ID back.
  std::function<int(const std::string& text, UINT flags)> ask;

  // Recording the session as a scenario.
  void start_recording(const std::string& path);
  std::string stop_recording();  // why the file could not be written, or ""
  bool recording() const { return recorder_ != nullptr; }

  // From the canvas: the mouse on the gauges (through the recorder while it records), the
  // text under the pointer, and a layout edit to show.
  void gauge_press(int x, int y);
  void gauge_move(int x, int y);
  void gauge_release();
  void set_hover(const std::string& text, const std::string& tip);
  void layout_changed();

 private:
  static LRESULT CALLBACK window_proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT on_window(UINT, WPARAM, LPARAM);
  bool pre_translate(MSG& msg);  // keys for the commands; Enter in the value box
  void apply_value();            // the side panel's value box to its variable
  void layout_children();
  void redraw();  // the picture again, and the menu's ticks and the status line
  void update_status();
  void update_windows_menu();
  SIZE fitting_size() const;            // the window's outer size for the whole picture at the zoom
  void size_to_picture();               // the window that size, within the work area
  bool may_leave_window(size_t index);  // the layout mode's edits allow another window
  void window_changed();                // the layout mode follows the window worked in
  bool save_now();  // the layout saved, asking when the file changed; false when it was not

  Session& session_;
  core::Lighting lighting_;
  bool calibration_ = false, areas_ = false;

  HWND window_ = nullptr, status_ = nullptr, tooltip_ = nullptr;
  std::unique_ptr<Canvas> canvas_;
  std::unique_ptr<SidePanel> side_;
  std::unique_ptr<LayoutMode> layout_;
  bool layout_on_ = false;
  std::unique_ptr<Recorder> recorder_;
  HFONT font_ = nullptr;
  HMENU windows_menu_ = nullptr;  // one item a window, when the panel has pop-ups

  long frames_ = 0;
  double frame_ms_ = 0;  // a frame's cost, smoothed, for the status line
  std::string hover_text_, tip_text_, notice_;
  std::vector<std::string> problems_;  // shown already
};

// The client area of a window as it is on the screen.
core::Image capture(HWND window);

}  // namespace view
