// The side panel: the variables that the shown gauges read and the named variables, each with
// its current value and editable (typed in, or dragged on a slider), and the key-event log as it
// happens.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/win32/view/session.h"

namespace view {

// The controls' ids.
enum : int { kVariableList = 2001, kValueBox, kSetButton, kValueSlider, kEventLog, kSideLabel };

class SidePanel {
 public:
  static constexpr int kWidth = 340;

  SidePanel(HWND parent, HFONT font);
  // Its controls' moves to a place in the parent's client area, added to a DeferWindowPos pass.
  static constexpr int kControls = 8;
  HDWP place(HDWP moves, int x, int y, int width, int height);

  // Each frame: the rows for the variables now read, their values, the new key events.
  void refresh(Session& session);
  // The value typed in the box, to the selected variable (Enter in the box, or the Set button).
  // False when it is not a number.
  bool apply(Session& session);
  void note(const std::string& line);  // a line of the window's own in the event log

  // From the parent's window procedure; true when the message was the side panel's.
  bool on_notify(const NMHDR& header, Session& session);
  bool on_scroll(HWND bar, int code, Session& session);

  HWND value_box() const { return value_; }

 private:
  struct Row {
    bool named = false;  // a named variable, else a simulator variable by token
    uint32_t token = 0;
    std::string name, unit;
    double low = 0, high = 100;  // the slider's range
    std::string shown;           // the value as the list shows it
    bool operator==(const Row& o) const {
      return named == o.named && token == o.token && name == o.name;
    }
  };
  std::vector<Row> wanted_rows(Session& session) const;
  std::optional<double> value(const Row& row, Session& session) const;
  void set(const Row& row, double v, Session& session);
  void select(int row, Session& session);
  void add_line(const std::string& line);  // to the log

  HWND list_, value_, set_, slider_, events_, vars_label_, value_label_, events_label_;
  std::vector<Row> rows_;
  int selected_ = -1;
  size_t events_shown_ = 0;
  bool sliding_ = false;
  int log_width_ = 0;  // the log's widest line, in pixels
};

}  // namespace view
