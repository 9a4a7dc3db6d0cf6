#include "host/win32/view/recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/core/variables.h"

namespace view {

namespace {

// The scenario's rate: the panel rate, whose frame is the workbench's frame interval.
constexpr double kRate = core::kPanelRate;

std::string value_text(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string variable_name(uint32_t token) {
  const core::VariableInfo* info = core::known_variable(token);
  return info ? info->name : std::to_string(token);
}

std::string decimal(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The path of `file` as a scenario at `scenario` names it: beside it, or absolute.
std::string named_from(const std::string& scenario, const std::string& file) {
  std::error_code e;
  namespace fs = std::filesystem;
  fs::path from = fs::absolute(fs::path(scenario), e).parent_path();
  fs::path to = fs::absolute(fs::path(file), e);
  fs::path relative = fs::relative(to, from, e);
  std::string out = (e || relative.empty() ? to : relative).generic_string();
  return out;
}

}  // namespace

std::string frame_time(long frame, double rate) {
  double t = double(frame) * (1.0 / rate);
  double r = std::round(t * 1e6) / 1e6;
  if (r > t + 1e-10) r -= 1e-6;  // never after the frame's own time
  return decimal(r);
}

Recorder::Recorder(Session& session, std::string path) : session_(session), path_(std::move(path)) {
  core::VariableStore cruise;
  cruise.load_cruise();
  for (const auto& [token, value] : session.bench().variables.values()) {
    double was = cruise.get(token);
    bool same = value == was || (std::isnan(value) && std::isnan(was));
    if (!same || !cruise.values().count(token))
      start_.push_back("set " + variable_name(token) + " " + value_text(value));
  }
  session_.on_tick = [this] { tick(); };
  session_.on_set = [this](uint32_t token, double value) { sets_.emplace_back(token, value); };
}

Recorder::~Recorder() {
  session_.on_tick = nullptr;
  session_.on_set = nullptr;
}

void Recorder::press(int x, int y) { queue_.push_back({Action::Press, x, y}); }
void Recorder::move(int x, int y) { queue_.push_back({Action::Move, x, y}); }
void Recorder::release() { queue_.push_back({Action::Release, 0, 0}); }

double Recorder::seconds() const { return std::max(0L, frame_) / kRate; }

void Recorder::hand_over_move() {
  Gesture& g = *held_;
  if (g.to) {
    session_.panel().move(g.to->first, g.to->second);
    int gx, gy;
    session_.panel().gauge_point(*g.item, g.to->first, g.to->second, gx, gy);
    g.path.back() = {gx, gy};
    g.to.reset();
  }
}

void Recorder::tick() {
  ++frame_;
  for (const auto& [token, value] : sets_)
    lines_.push_back({frame_, "set " + variable_name(token) + " " + value_text(value)});
  sets_.clear();
  host::Panel& panel = session_.panel();
  // The pointer where it was at the frame before, unless it moved since.
  if (held_) held_->path.push_back(held_->path.back());
  // One step of a gesture a frame: a press, or the moves and then the release. What comes
  // after the step waits for the next frame: a scenario starts a press before it lets go of
  // anything in a frame, and moves once a frame.
  while (!queue_.empty()) {
    Action a = queue_.front();
    queue_.pop_front();
    if (a.kind == Action::Press) {
      if (held_) continue;
      host::PanelItem* item = panel.item_at(a.x, a.y);
      if (!item) continue;  // nothing there to press
      int gx, gy;
      panel.gauge_point(*item, a.x, a.y, gx, gy);
      panel.press(a.x, a.y);
      held_ = Gesture{item->instance->module->name, item, frame_, {{gx, gy}}, {}};
      break;
    }
    if (!held_) continue;
    if (a.kind == Action::Move) {
      held_->to = {a.x, a.y};
      continue;
    }
    hand_over_move();
    end_gesture();
    break;
  }
  if (held_ && held_->start < frame_) hand_over_move();
}

void Recorder::end_gesture() {
  Gesture& g = *held_;
  session_.panel().release();
  long frames = long(g.path.size()) - 1;
  bool moved =
      std::any_of(g.path.begin(), g.path.end(), [&](const auto& p) { return p != g.path[0]; });
  auto point = [](std::pair<int, int> p) {
    return std::to_string(p.first) + " " + std::to_string(p.second);
  };
  std::string text;
  if (!moved && frames <= 1) {
    // Let go at the next frame: a click as far as the gauge can tell.
    text = "click " + g.module + " " + point(g.path[0]);
  } else {
    text = (moved ? "drag " : "hold ") + g.module;
    for (size_t i = 0; i < (moved ? g.path.size() : 1); ++i)
      text.append(" ").append(point(g.path[i]));
    // The duration's end is the release frame's time, written as the times are.
    double from = std::stod(frame_time(g.start, kRate)), to = std::stod(frame_time(frame_, kRate));
    text += " for " + decimal(to - from);
  }
  lines_.push_back({g.start, text});
  held_.reset();
}

std::string Recorder::scenario() const {
  const Setup& setup = session_.setup();
  bool panel = !setup.window.section.empty();
  std::string out = "# recorded in gaugebench view\n";
  out += (panel ? "panel " : "gauge ") + named_from(path_, setup.config_name);
  if (panel) out += " " + setup.window.section;
  out += "\nrate " + std::to_string(core::kPanelRate) + "\n";
  for (const auto& s : start_) out += s + "\n";
  std::vector<Line> lines = lines_;
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.frame < b.frame; });
  for (const auto& l : lines) out += "at " + frame_time(l.frame, kRate) + " " + l.text + "\n";
  // The end half a frame after the last frame recorded: that frame is the scenario's last.
  out += "end " + decimal(std::max(0.0, (double(frame_) + 0.5) / kRate)) + "\n";
  return out;
}

std::string Recorder::finish() {
  if (finished_) return "";
  finished_ = true;
  if (held_) {
    hand_over_move();
    end_gesture();
  }
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out << scenario();
  out.close();
  if (!out) return path_ + ": cannot write the recorded scenario";
  return "";
}

}  // namespace view
