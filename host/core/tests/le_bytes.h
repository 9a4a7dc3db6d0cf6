// Little-endian fields written into byte buffers, as the Windows file formats store them: for
// the tests that build bitmaps and module files in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace core
