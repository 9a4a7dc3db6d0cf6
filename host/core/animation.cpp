/*
 * Writes an animated PNG frame by frame, keeping the last picture and one encoded frame in memory
 * instead of the whole animation. Each new picture is compared with the last: an equal one
 * lengthens the pending frame, a different one sends that frame out and takes its place, cut down
 * to the rectangle that changed. A frame is thus written one step late, when its duration is
 * known, and finish() must be called to put out the last one and fill in the frame count. The file
 * wrapper writes under a part name and renames at the end.
 */
#include "host/core/animation.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "host/core/png.h"
#include "host/core/text.h"

namespace core {

namespace {

// Works bit by bit; 0u - (crc & 1) is all ones when the low bit is set, which applies the
// polynomial without a branch. The inversions at both ends cancel out when an earlier result is
// passed in as crc.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  while (n--) {
    crc ^= *p++;
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The length counts the body alone, while the checksum covers type and body, so start is taken
// after the length.
void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
  put32(out, uint32_t(body.size()));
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
  // Starts after the 8-byte signature. A chunk is its body plus 12 bytes of length, type and
  // checksum, so an IHDR of 13 bytes leads on to 33. Several IDAT bodies are joined, being one
  // compressed stream.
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
  uint32_t ms = uint32_t(std::max(1L, std::lround(seconds * 1000)));
  if (!pending_) {
    if (frame.width <= 0 || frame.height <= 0) throw std::invalid_argument("an empty frame");
    Frame f{0, 0, frame.width, frame.height, ms, {}};
    std::vector<uint8_t> header;
    encode(frame, 0, 0, frame.width, frame.height, header, f.data);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(out, "IHDR", header);
    write(out);
    // Skips the length and type of the chunk about to be written, so that finish() can overwrite
    // its body. The stream must therefore be seekable.
    count_at_ = out_.tellp() + std::streamoff(8);
    out.clear();
    chunk(out, "acTL", std::vector<uint8_t>(8, 0));  // the count and "play for ever", at the end
    write(out);
    pending_ = std::move(f);
    frames_ = 1;
    previous_ = frame;
    return;
  }
  if (frame.width != previous_.width || frame.height != previous_.height)
    throw std::invalid_argument("frames of different sizes");
  // The box starts inside out, so x1 stays -1 when no pixel differs. Changes at (3, 5) and (7, 6)
  // give x 3, y 5, width 5, height 2.
  int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.at(x, y) != previous_.at(x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) {
    pending_->milliseconds += ms;
    return;
  }
  put(*pending_);
  Frame f{x0, y0, x1 - x0 + 1, y1 - y0 + 1, ms, {}};
  std::vector<uint8_t> ihdr;
  encode(frame, f.x, f.y, f.width, f.height, ihdr, f.data);
  pending_ = std::move(f);
  ++frames_;
  previous_ = frame;
}

void AnimationWriter::write(const std::vector<uint8_t>& bytes) {
  out_.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void AnimationWriter::put(const Frame& f) {
  std::vector<uint8_t> out, fctl;
  // One sequence runs through both chunk types: the first frame uses 0 for its fcTL and none for
  // IDAT, the second 1 for fcTL and 2 for fdAT.
  bool first = sequence_ == 0;
  put32(fctl, sequence_++);
  put32(fctl, uint32_t(f.width));
  put32(fctl, uint32_t(f.height));
  put32(fctl, uint32_t(f.x));
  put32(fctl, uint32_t(f.y));
  uint32_t ms = std::min<uint32_t>(f.milliseconds, 65535);
  fctl.insert(fctl.end(), {uint8_t(ms >> 8), uint8_t(ms), 0x03, 0xe8});  // delay ms / 1000
  fctl.insert(fctl.end(), {0, 0});  // dispose: none; blend: replace the region
  chunk(out, "fcTL", fctl);
  if (first) {
    chunk(out, "IDAT", f.data);
  } else {
    std::vector<uint8_t> fdat;
    put32(fdat, sequence_++);
    fdat.insert(fdat.end(), f.data.begin(), f.data.end());
    chunk(out, "fdAT", fdat);
  }
  write(out);
}

void AnimationWriter::finish() {
  if (!pending_) throw std::invalid_argument("an animation without frames");
  put(*pending_);
  pending_.reset();
  std::vector<uint8_t> out;
  chunk(out, "IEND", {});
  write(out);
  std::streampos end = out_.tellp();
  std::vector<uint8_t> actl;
  put32(actl, uint32_t(frames_));
  put32(actl, 0);  // play for ever
  std::vector<uint8_t> whole = {'a', 'c', 'T', 'L'};
  whole.insert(whole.end(), actl.begin(), actl.end());
  // The checksum covers the count, so it is rewritten along with it: 12 bytes in all, over the
  // zeros put there by add().
  put32(actl, crc32(whole.data(), whole.size()));
  out_.seekp(count_at_);
  write(actl);
  out_.seekp(end);
  out_.flush();
}

AnimationFile::AnimationFile(std::string path)
    : path_(std::move(path)), file_(part(), std::ios::binary | std::ios::trunc), writer_(file_) {
  if (!file_) throw InputError(path_ + ": cannot write the animation");
}

AnimationFile::~AnimationFile() {
  // Reached unfinished after an exception or a stopped play. The file is closed first, as Windows
  // does not remove it while it is open.
  if (finished_) return;
  file_.close();
  std::remove(part().c_str());
}

void AnimationFile::check() {
  // On the disk at once: a full disk is found at the frame it fills up.
  if (!file_.flush()) throw InputError(path_ + ": cannot write the animation (is the disk full?)");
}

void AnimationFile::add(const Image& frame, double seconds) {
  writer_.add(frame, seconds);
  check();
}

void AnimationFile::finish() {
  writer_.finish();
  check();
  file_.close();
  if (!file_) throw InputError(path_ + ": cannot write the animation");
#ifdef _WIN32
  auto wide = [](const std::string& s) {
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough; the call's
    // result then cuts it to length.
    std::wstring w(s.size(), L'\0');
    w.resize(
        size_t(MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), int(w.size()))));
    return w;
  };
  bool renamed = MoveFileExW(wide(part()).c_str(), wide(path_).c_str(), MOVEFILE_REPLACE_EXISTING);
#else
  bool renamed = std::rename(part().c_str(), path_.c_str()) == 0;
#endif
  if (!renamed) throw InputError(path_ + ": cannot write the animation");
  finished_ = true;
}

}  // namespace core
