// The artwork renderer of one gauge: NAME_artwork OUTDIR [--png]
//
// Writes every bitmap of the gauge's table into OUTDIR as NAME.bmp and the resource script
// OUTDIR/bitmaps.rc that names them by id. With --png it also writes NAME.png, the bitmap as the
// host shows it (pure black transparent), for looking at the artwork.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "artwork/bmp_encoder.h"
#include "artwork/render.h"
#include "artwork/resource_script.h"
#include "host/core/png.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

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
  std::set<unsigned> ids;
  std::set<std::string> names;
  std::string rc;
  for (const art::Bitmap& b : art::gauge_bitmaps) {
    if (!ids.insert(b.id).second || !names.insert(b.name).second || b.width <= 0 || b.height <= 0 ||
        !b.draw)
      throw std::runtime_error(std::string("bad or repeated bitmap entry ") + b.name);
    const std::vector<std::uint8_t> bytes = art::render(b);
    const fs::path file = dir / (std::string(b.name) + ".bmp");
    rc += art::resource_line(b.id, file);
    write_file(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (png) write_png(dir / (std::string(b.name) + ".png"), bytes);
  }
  // Written on every run: its time stamp tells the module build to embed the bitmaps again.
  write_file(dir / "bitmaps.rc", rc);
}

}  // namespace

int main(int argc, char** argv) {
  const bool png = argc == 3 && std::string_view(argv[2]) == "--png";
  if (argc != 2 && !png) {
    std::fprintf(stderr, "usage: %s OUTDIR [--png]\n", argv[0]);
    return 2;
  }
  try {
    const fs::path dir = fs::absolute(argv[1]).lexically_normal();
    fs::create_directories(dir);
    run(dir, png);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
