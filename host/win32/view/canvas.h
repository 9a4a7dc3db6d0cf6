// The zoomable canvas of the live window: the panel's picture at the zoom in a back buffer with
// what is drawn over it, the scroll bars, and the mouse handed to the gauges (or to the layout
// mode) with the cursors and tooltips their areas ask for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/core/image.h"
#include "host/win32/view/overlay.h"

namespace view {

class Window;

class Canvas {
 public:
  static constexpr int kActualSize = 5;  // the zoom index of 100 %

  Canvas(Window& frame, HWND parent);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HWND handle() const { return canvas_; }
  double zoom_factor() const;
  int zoom_index() const { return zoom_index_; }
  bool set_zoom(int index);  // false when it is the zoom already
  static int zoom_count();
  static double zoom_at(int index);

  // The picture and its marks into the back buffer, and shown.
  void draw();
  void update_scrolling();
  int picture_width() const { return buffer_width_; }
  int picture_height() const { return buffer_height_; }

  // Where pixel (x, y) of the window worked in is on the canvas (the centre of the pixel at
  // the zoom).
  POINT canvas_point(int x, int y) const;
  // The pixel of the window worked in at canvas point (x, y); false outside it.
  bool panel_point(int x, int y, int& px, int& py) const;
  // The topmost window shown at canvas point (x, y).
  std::optional<size_t> window_at(int x, int y) const;
  void forget_cursor();  // the areas under the pointer may have changed

 private:
  static LRESULT CALLBACK canvas_proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT on_canvas(UINT, WPARAM, LPARAM);
  void paint(HDC dc);
  void scroll(int bar, int code);
  void hover(int x, int y);  // the pointer at canvas point (x, y)
  POINT origin() const;      // where the picture's top-left corner is on the canvas
  // Where a window's (or the one worked in's) top left corner is in the picture, and the size
  // of its pixel there, across and down.
  void placement(size_t window, double& x, double& y, Scale& scale) const;
  void placement(double& x, double& y, Scale& scale) const;
  Scale active_scale() const;  // the pixel's size of the window worked in
  bool window_point(size_t window, int x, int y, int& px, int& py) const;
  void release();  // the button let go, or the capture lost

  Window& frame_;
  HWND canvas_ = nullptr;
  int zoom_index_ = kActualSize;
  HFONT small_font_ = nullptr;
  HCURSOR down_arrow_ = nullptr;

  // The back buffer: the panel at the zoom, with the overlay, as the canvas shows it.
  HDC buffer_dc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  core::Image screen_;  // the main window with the pop-ups over it
  // The picture at the zoom in the DIB's pixel order, without the marks drawn over it, and
  // what it shows: made again only when that changes.
  std::vector<uint32_t> converted_;
  std::vector<int> picture_key_;
  void make_picture();
  int buffer_width_ = 0, buffer_height_ = 0;
  int scroll_x_ = 0, scroll_y_ = 0;

  bool dragging_ = false;
  bool layout_drag_ = false;  // the drag is the layout mode's
  int cursor_ = -1;           // what the area under the pointer asks for
};

}  // namespace view
