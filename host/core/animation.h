// Animations of drawn frames as animated PNG, which browsers show. Each frame is compressed by
// the PNG writer; only the part that changed since the frame before is stored, and a frame
// that changed nothing lengthens the one before.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/core/image.h"

namespace core {

// Frames are written to `out` as they come: only the frame last added is held back, since a still
// frame after it lengthens it, so that a long animation takes no more memory than a short one.
// `out` must be able to seek back: the number of frames, at the start, is written last.
class AnimationWriter {
 public:
  explicit AnimationWriter(std::ostream& out) : out_(out) {}
  // Every frame has the size of the first. Throws std::invalid_argument otherwise.
  void add(const Image& frame, double seconds);
  size_t frames() const { return frames_; }
  // The last frame and the end written, and the number of frames. Throws std::invalid_argument
  // when there is no frame.
  void finish();

 private:
  struct Frame {
    int x, y, width, height;
    uint32_t milliseconds;
    std::vector<uint8_t> data;  // the compressed image data of the region
  };
  void put(const Frame& f);
  void write(const std::vector<uint8_t>& bytes);

  std::ostream& out_;
  Image previous_;
  std::optional<Frame> pending_;
  std::streampos count_at_;  // the acTL chunk's contents
  size_t frames_ = 0;
  uint32_t sequence_ = 0;
};

// An animation file written as it goes, to PATH.part beside PATH, which becomes PATH when it is
// finished, and is removed when it is not: a file at PATH is always whole.
class AnimationFile {
 public:
  explicit AnimationFile(std::string path);  // throws InputError naming the file
  ~AnimationFile();
  AnimationFile(const AnimationFile&) = delete;
  AnimationFile& operator=(const AnimationFile&) = delete;
  void add(const Image& frame, double seconds);  // throws InputError when it cannot be written
  void finish();                                 // throws InputError
  std::string part() const { return path_ + ".part"; }

 private:
  void check();
  std::string path_;
  std::ofstream file_;
  AnimationWriter writer_;
  bool finished_ = false;
};

}  // namespace core
