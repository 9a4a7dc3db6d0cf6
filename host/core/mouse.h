// Mouse dispatch: which area of a gauge receives an action, and with which point and flag.
//
// The first area in list order whose box contains the point receives a left-button press. A
// click area is called once at the press; a drag area at the press and at every move while the
// button is held, with the point relative to its box even outside it; a repeat area again at
// every repeat interval while the button is held. Each call carries the flag of its cause.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/format.h"

namespace core {

inline constexpr double kRepeatInterval = 0.1;  // seconds between repeated calls

struct MouseAreaInfo {
  int x, y, width, height;  // gauge pixels
  int cursor;               // a gauge::cursor code
  uint32_t flags;
};

// "(72, 97, 26, 236) drag": the box and what the area answers (click, drag, repeat, joined by
// "+"), for a report of where a user may press.
std::string describe_area(const MouseAreaInfo& area);

struct MouseCall {
  size_t area;    // index into the areas given to the dispatcher
  int x, y;       // relative to the area's top-left corner
  uint32_t flag;  // the action that caused the call
};

class MouseDispatch {
 public:
  explicit MouseDispatch(std::vector<MouseAreaInfo> areas) : areas_(std::move(areas)) {}

  const std::vector<MouseAreaInfo>& areas() const { return areas_; }
  std::optional<size_t> area_at(int x, int y) const;
  int cursor_at(int x, int y) const;  // gauge::cursor::kNone over no area

  std::vector<MouseCall> press(int x, int y, double time);
  std::vector<MouseCall> move(int x, int y);
  void release();
  std::vector<MouseCall> advance(double time);  // the repeats due up to `time`
  bool held() const { return held_.has_value(); }

 private:
  MouseCall call(size_t area, int x, int y, uint32_t flag) const;

  std::vector<MouseAreaInfo> areas_;
  std::optional<size_t> held_;
  int held_x_ = 0, held_y_ = 0;
  double next_repeat_ = 0;
};

}  // namespace core
