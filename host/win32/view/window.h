// The live window: the panel drawn at the panel rate, the mouse handed to its gauges with the
// cursors and tooltips their areas ask for, the side panel and the status line.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/core/image.h"
#include "host/core/render.h"
#include "host/win32/view/session.h"

namespace view {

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
  HWND canvas() const { return canvas_; }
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
  void zoom(int steps);  // 0: actual size
  void fit();            // the window sized to show the whole panel, as far as the screen allows
  void show_notice(const std::string& text);  // on the status line
  core::Lighting lighting() const { return lighting_; }
  bool calibration() const { return calibration_; }
  double zoom_factor() const;

 private:
  static LRESULT CALLBACK window_proc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK canvas_proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT on_window(UINT, WPARAM, LPARAM);
  LRESULT on_canvas(UINT, WPARAM, LPARAM);
  bool pre_translate(MSG& msg);  // keys for the commands; Enter in the value box
  void apply_value();            // the side panel's value box to its variable

  void layout();
  void draw();               // the picture and its marks into the back buffer
  void update_scrolling();
  void scroll(int bar, int code);
  void hover(int x, int y);  // the pointer at canvas point (x, y)
  bool panel_point(int x, int y, int& px, int& py) const;  // false outside the panel
  POINT origin() const;  // where the picture's top-left corner is on the canvas
  void update_status();

  Session& session_;
  core::Lighting lighting_;
  bool calibration_ = false;
  int zoom_index_;

  HWND window_ = nullptr, canvas_ = nullptr, status_ = nullptr, tooltip_ = nullptr;
  std::unique_ptr<SidePanel> side_;
  HFONT font_ = nullptr, small_font_ = nullptr;
  HCURSOR down_arrow_ = nullptr;

  // The back buffer: the panel at the zoom, with the overlay, as the canvas shows it.
  HDC buffer_dc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  int buffer_width_ = 0, buffer_height_ = 0;
  int scroll_x_ = 0, scroll_y_ = 0;

  long frames_ = 0;
  double frame_ms_ = 0;  // a frame's cost, smoothed, for the status line
  bool dragging_ = false;
  int cursor_ = -1;  // what the area under the pointer asks for
  std::string hover_text_, tip_text_, notice_;
  std::vector<std::string> problems_;  // shown already
};

// The client area of a window as it is on the screen.
core::Image capture(HWND window);

}  // namespace view
