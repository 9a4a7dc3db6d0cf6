/*
 * Checks the whole set for clashing ids and names before touching the disk, then writes each
 * bitmap while gathering its script line in memory.
 */
#include "artwork/output.h"

#include <fstream>
#include <set>
#include <stdexcept>

#include "artwork/resource_script.h"

namespace art {

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Flushing here also reveals an earlier failed open or write; left to the destructor, a late
  // error would be lost.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void write_bitmaps(const std::filesystem::path& dir, std::span<const BitmapFile> bitmaps) {
  std::set<unsigned> ids;
  std::set<std::string> names;
  for (const BitmapFile& b : bitmaps) {
    if (!ids.insert(b.id).second)
      throw std::runtime_error("bitmap id " + std::to_string(b.id) + " is given twice");
    if (!names.insert(b.name).second)
      throw std::runtime_error("two bitmaps would be written as " + b.name + ".bmp");
  }
  std::filesystem::create_directories(dir);
  std::string rc;
  for (const BitmapFile& b : bitmaps) {
    const std::filesystem::path file = dir / (b.name + ".bmp");
    rc += resource_line(b.id, file);
    write_file(file, b.bytes);
  }
  // Any exception above skips this, so a new script never names a bitmap that failed to be
  // written.
  write_file(dir / "bitmaps.rc", {reinterpret_cast<const std::uint8_t*>(rc.data()), rc.size()});
}

}  // namespace art
