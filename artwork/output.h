// The output folder of a gauge's bitmaps: one NAME.bmp per bitmap and the resource script
// bitmaps.rc that embeds them in the module by id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace art {

struct BitmapFile {
  unsigned id;
  std::string name;  // the file name without ".bmp"
  std::vector<std::uint8_t> bytes;
};

// Creates the folder, writes the files and then bitmaps.rc, on every run: its time stamp tells
// the module build to embed the bitmaps again. Throws std::runtime_error for a repeated id or
// name, or a file that cannot be written.
void write_bitmaps(const std::filesystem::path& dir, std::span<const BitmapFile> bitmaps);

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace art
