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

using Kind = core::ScenarioStep::Kind;

// A frame's time as the scenario gives it: its written time read back.
double frame_seconds(long frame) { return std::stod(frame_time(frame, kRate)); }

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
  return core::scenario_decimal(r);
}

Recorder::Recorder(Session& session, std::string path) : session_(session), path_(std::move(path)) {
  core::VariableStore cruise;
  cruise.load_cruise();
  for (const auto& [token, value] : session.bench().variables.values()) {
    double was = cruise.get(token);
    bool same = value == was || (std::isnan(value) && std::isnan(was));
    if (!same || !cruise.values().count(token))
      start_.push_back({.kind = Kind::Set, .token = token, .to = value, .timed = false});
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
    lines_.push_back(
        {frame_, {.kind = Kind::Set, .time = frame_seconds(frame_), .token = token, .to = value}});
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
  core::ScenarioStep step{.time = frame_seconds(g.start), .module = g.module};
  if (!moved && frames <= 1) {
    // Let go at the next frame: a click as far as the gauge can tell.
    step.kind = Kind::Click;
    step.until = step.time;
    step.path = {g.path[0]};
  } else {
    // The duration's end is the release frame's time, written as the times are.
    step.kind = moved ? Kind::Drag : Kind::Hold;
    step.until = frame_seconds(frame_);
    step.path = moved ? g.path : std::vector{g.path[0]};
  }
  lines_.push_back({g.start, step});
  held_.reset();
}

std::string Recorder::scenario() const {
  const Setup& setup = session_.setup();
  core::Scenario sc;
  sc.panel = !setup.window.section.empty();
  sc.target = named_from(path_, setup.config_name);
  sc.window = setup.window.section;
  sc.rate = kRate;
  sc.steps = start_;
  std::vector<Line> lines = lines_;
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.frame < b.frame; });
  for (const auto& l : lines) sc.steps.push_back(l.step);
  // The end half a frame after the last frame recorded: that frame is the scenario's last.
  sc.end = std::max(0.0, (double(frame_) + 0.5) / kRate);
  return "# recorded in gaugebench view\n" + core::scenario_text(sc);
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
