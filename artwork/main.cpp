// The artwork renderer of one gauge: NAME_artwork OUTDIR [--png]
//
// Writes every bitmap of the gauge's table into OUTDIR as NAME.bmp and the resource script
// OUTDIR/bitmaps.rc that names them by id. With --png it also writes NAME.png, the bitmap as the
// host shows it (pure black transparent), for looking at the artwork.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "artwork/bmp_encoder.h"
#include "artwork/output.h"
#include "artwork/render.h"
#include "host/core/png.h"

namespace fs = std::filesystem;

namespace {

// The bitmap as the host shows it: pure black is not drawn.
void write_png(const fs::path& path, std::span<const std::uint8_t> bmp) {
  const core::RgbImage picture = art::decode_bmp(bmp);
  core::Image shown(picture.width, picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const art::Rgb c = picture.pixels[i];
    shown.pixels[i] = c == art::kTransparent ? 0 : core::pack(c.r, c.g, c.b);
  }
  core::write_png(path.string(), shown);
}

void run(const fs::path& dir, bool png) {
  std::vector<art::BitmapFile> files;
  for (const art::Bitmap& b : art::gauge_bitmaps) {
    if (b.width <= 0 || b.height <= 0 || !b.draw)
      throw std::runtime_error(std::string("bad bitmap entry ") + b.name);
    files.push_back({b.id, b.name, art::render(b)});
  }
  art::write_bitmaps(dir, files);
  if (png)
    for (const art::BitmapFile& f : files) write_png(dir / (f.name + ".png"), f.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const bool png = argc == 3 && std::string_view(argv[2]) == "--png";
  if (argc != 2 && !png) {
    std::fprintf(stderr, "usage: %s OUTDIR [--png]\n", argv[0]);
    return 2;
  }
  try {
    run(fs::absolute(argv[1]).lexically_normal(), png);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
