/*
 * Builds an animated PNG from pictures of one size. Frames are compared with the one before as
 * they arrive: just the rectangle that changed is compressed and kept, and an unchanged picture
 * lengthens the last frame instead. The first frame is stored whole, as later ones are drawn over
 * it, and its header serves the whole file. finish() strings the kept pieces together as PNG
 * chunks and can be called once at least one frame was added; write() saves its result.
 */
#include "host/core/animation.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "host/core/png.h"
#include "host/core/text.h"

namespace core {

namespace {

// The crc is inverted on entry and exit, so an earlier result can be passed in to continue it. 0u
// - (crc & 1) is all ones when the low bit is set and 0 otherwise, which applies the polynomial
// without a branch.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  while (n--) {
    crc ^= *p++;
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Highest byte first, as PNG wants its numbers: 0x01020304 is written as 1, 2, 3, 4.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
  put32(out, uint32_t(body.size()));
  // Taken after the length is written, because a PNG chunk's checksum covers the type and the body
  // but not the length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The PNG writer's output for a region: its IHDR contents and its image data.
void encode(const Image& image, int x, int y, int w, int h, std::vector<uint8_t>& ihdr,
            std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes = encode_png(image, x, y, w, h);
  const uint8_t* png = bytes.data();
  // Starts past the 8-byte signature. The 12 bytes are a chunk's length, type and checksum, the
  // least it can take up. The image data may be split over several IDAT chunks, so it is joined.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    uint32_t size = get32(png + at);
    const uint8_t* type = png + at + 4;
    const uint8_t* body = png + at + 8;
    if (std::equal(type, type + 4, "IHDR")) ihdr.assign(body, body + size);
    if (std::equal(type, type + 4, "IDAT")) data.insert(data.end(), body, body + size);
    at += 12 + size;
  }
}

}  // namespace

void AnimationWriter::add(const Image& frame, double seconds) {
  // At least 1 ms, so no frame has a delay of 0; 0.0556 s becomes 56 ms.
  uint32_t ms = uint32_t(std::max(1L, std::lround(seconds * 1000)));
  if (frames_.empty()) {
    if (frame.width <= 0 || frame.height <= 0) throw std::invalid_argument("an empty frame");
    Frame f{0, 0, frame.width, frame.height, ms, {}};
    encode(frame, 0, 0, frame.width, frame.height, header_, f.data);
    frames_.push_back(std::move(f));
    previous_ = frame;
    return;
  }
  if (frame.width != previous_.width || frame.height != previous_.height)
    throw std::invalid_argument("frames of different sizes");
  // An inside-out box that the first differing pixel sets right. If x1 is still -1 after the loop,
  // the pictures are equal.
  int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.at(x, y) != previous_.at(x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) {
    frames_.back().milliseconds += ms;
    return;
  }
  // The box includes both edges, hence the + 1: changes from x = 10 to 14 are 5 pixels wide.
  Frame f{x0, y0, x1 - x0 + 1, y1 - y0 + 1, ms, {}};
  // Thrown away, as it gives the size of the region and not of the animation.
  std::vector<uint8_t> ihdr;
  encode(frame, f.x, f.y, f.width, f.height, ihdr, f.data);
  frames_.push_back(std::move(f));
  previous_ = frame;
}

std::vector<uint8_t> AnimationWriter::finish() const {
  if (frames_.empty()) throw std::invalid_argument("an animation without frames");
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  chunk(out, "IHDR", header_);
  std::vector<uint8_t> actl;
  put32(actl, uint32_t(frames_.size()));
  put32(actl, 0);  // play for ever
  chunk(out, "acTL", actl);
  // fcTL and fdAT chunks share one count without gaps: the first frame uses 0, the second 1 and 2,
  // the third 3 and 4.
  uint32_t sequence = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Frame& f = frames_[i];
    std::vector<uint8_t> fctl;
    put32(fctl, sequence++);
    put32(fctl, uint32_t(f.width));
    put32(fctl, uint32_t(f.height));
    put32(fctl, uint32_t(f.x));
    put32(fctl, uint32_t(f.y));
    // The delay has 16 bits, so a picture that stands longer than 65.535 s is shown for that long.
    // The bytes 0x03, 0xe8 are the divisor 1000.
    uint32_t ms = std::min<uint32_t>(f.milliseconds, 65535);
    fctl.insert(fctl.end(), {uint8_t(ms >> 8), uint8_t(ms), 0x03, 0xe8});  // delay ms / 1000
    fctl.insert(fctl.end(), {0, 0});  // dispose: none; blend: replace the region
    chunk(out, "fcTL", fctl);
    // Being ordinary image data, the first frame is what a viewer without support for animation
    // shows.
    if (i == 0) {
      chunk(out, "IDAT", f.data);
    } else {
      std::vector<uint8_t> fdat;
      put32(fdat, sequence++);
      fdat.insert(fdat.end(), f.data.begin(), f.data.end());
      chunk(out, "fdAT", fdat);
    }
  }
  chunk(out, "IEND", {});
  return out;
}

void AnimationWriter::write(const std::string& path) const {
  std::vector<uint8_t> bytes = finish();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closed before the test, so that a failure to write out the last buffered bytes is noticed too.
  out.close();
  if (!out) throw InputError(path + ": cannot write the animation");
}

}  // namespace core
