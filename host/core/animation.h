// Animations of drawn frames as animated PNG, which browsers show. Each frame is compressed by
// the PNG writer; only the part that changed since the frame before is stored, and a frame
// that changed nothing lengthens the one before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/image.h"

namespace core {

class AnimationWriter {
 public:
  // Every frame has the size of the first. Throws std::invalid_argument otherwise.
  void add(const Image& frame, double seconds);
  size_t frames() const { return frames_.size(); }
  std::vector<uint8_t> finish() const;
  void write(const std::string& path) const;  // throws InputError naming the file

 private:
  struct Frame {
    int x, y, width, height;
    uint32_t milliseconds;
    std::vector<uint8_t> data;  // the compressed image data of the region
  };
  Image previous_;
  std::vector<uint8_t> header_;  // the first frame's IHDR contents
  std::vector<Frame> frames_;
};

}  // namespace core
