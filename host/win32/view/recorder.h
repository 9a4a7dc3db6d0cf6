// Recording a session of the live window as a scenario: the presses, drags and holds on the
// gauges and the variables set, at their frames, in the scenario format that `play` reads.
// While it records, the mouse reaches the gauges at the panel's frames, one step of a gesture a
// frame, as a scenario's timeline hands them over, so that the file played back sends the same
// key events at the same times.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/core/scenario.h"
#include "host/win32/view/session.h"

namespace view {

class Recorder {
 public:
  // Starts with the variables as they are now, written as the scenario's first lines; the
  // first frame after this is the scenario's time 0.
  Recorder(Session& session, std::string path);
  ~Recorder();  // the session's hooks given back
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The left button at panel pixels, handed to the gauges at the next frames.
  void press(int x, int y);
  void move(int x, int y);
  void release();

  const std::string& path() const { return path_; }
  double seconds() const;        // recorded so far
  std::string scenario() const;  // the file's text for what is recorded so far
  // A button still held is let go; the file written. Returns why it could not be, or "".
  std::string finish();

 private:
  struct Action {
    enum Kind { Press, Move, Release } kind;
    int x, y;
  };
  struct Gesture {
    std::string module;
    host::PanelItem* item;
    long start;                             // its first frame
    std::vector<std::pair<int, int>> path;  // the gauge point at each frame from the first
    std::optional<std::pair<int, int>> to;  // a move not yet handed over (panel pixels)
  };
  struct Line {
    long frame;
    core::ScenarioStep step;
  };
  void tick();
  void end_gesture();
  void hand_over_move();

  Session& session_;
  std::string path_;
  std::vector<core::ScenarioStep> start_;  // the variables at the start, as "set" lines
  std::deque<Action> queue_;
  std::vector<std::pair<uint32_t, double>> sets_;  // since the last frame
  std::optional<Gesture> held_;
  std::vector<Line> lines_;
  long frame_ = -1;  // the frames run since the start, less one
  bool finished_ = false;
};

// A time of a scenario's frame written so that the frame's time is not before it, nor the
// frame before's after it: "0.055555".
std::string frame_time(long frame, double rate);

}  // namespace view
