/*
 * Turns pointer events and the clock into lists of calls, which the caller carries out. press
 * stores the first area under the point in held_; move and advance then work on that area wherever
 * the pointer goes, until release or another press lets go of it. advance has no point of its own
 * and reuses the one that press or move stored last.
 */
#include "host/core/mouse.h"

#include <utility>

namespace core {

std::string describe_area(const MouseAreaInfo& a) {
  std::string kinds;
  for (const auto& action : gauge::kMouseActions)
    if (a.flags & action.flag) kinds.append(kinds.empty() ? "" : "+").append(action.name);
  return std::string("(") + std::to_string(a.x) + ", " + std::to_string(a.y) + ", " +
         std::to_string(a.width) + ", " + std::to_string(a.height) + ") " +
         (kinds.empty() ? "no action" : kinds);
}

std::optional<size_t> MouseDispatch::area_at(int x, int y) const {
  for (size_t i = 0; i < areas_.size(); ++i) {
    const auto& a = areas_[i];
    if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) return i;
  }
  return std::nullopt;
}

int MouseDispatch::cursor_at(int x, int y) const {
  auto i = area_at(x, y);
  return i ? areas_[*i].cursor : gauge::cursor::kNone;
}

MouseCall MouseDispatch::call(size_t area, int x, int y, uint32_t flag) const {
  return {area, x - areas_[area].x, y - areas_[area].y, flag};
}

std::vector<MouseCall> MouseDispatch::press(int x, int y, double time) {
  // Dropped before the lookup, so that a press outside the areas also ends an earlier hold.
  held_.reset();
  auto i = area_at(x, y);
  if (!i) return {};
  held_ = *i;
  held_x_ = x;
  held_y_ = y;
  next_repeat_ = time + kRepeatInterval;
  std::vector<MouseCall> calls;
  for (const auto& a : gauge::kMouseActions)
    if (a.on_press && (areas_[*i].flags & a.flag)) calls.push_back(call(*i, x, y, a.flag));
  return calls;
}

std::vector<MouseCall> MouseDispatch::move(int x, int y) {
  if (!held_) return {};
  held_x_ = x;
  held_y_ = y;
  std::vector<MouseCall> calls;
  for (const auto& a : gauge::kMouseActions)
    if (a.on_move && (areas_[*held_].flags & a.flag)) calls.push_back(call(*held_, x, y, a.flag));
  return calls;
}

void MouseDispatch::release() { held_.reset(); }

std::vector<MouseCall> MouseDispatch::advance(double time) {
  std::vector<MouseCall> calls;
  if (!held_ || !gauge::repeats_while_held(areas_[*held_].flags)) return calls;
  // Catches up on each interval missed: after a press at 0, advance(0.35) gives the rounds due at
  // 0.1, 0.2 and 0.3, and the next stays due at 0.4.
  for (; next_repeat_ <= time; next_repeat_ += kRepeatInterval)
    for (const auto& a : gauge::kMouseActions)
      if (a.repeats && (areas_[*held_].flags & a.flag))
        calls.push_back(call(*held_, held_x_, held_y_, a.flag));
  return calls;
}

}  // namespace core
