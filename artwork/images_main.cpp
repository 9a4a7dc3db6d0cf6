// Bitmaps from image files: gauge_images OUTDIR ID=FILE[:mask][:onto=RRGGBB][:rgb24]...
//
// Converts each PNG or BMP file into OUTDIR/STEM.bmp (STEM: the file's name without its
// extension; STEM_mask.bmp for a mask, so that a sprite and its mask come from one file) and
// writes the resource script OUTDIR/bitmaps.rc that embeds them by id, as a gauge's artwork
// renderer does. The rules are those of artwork/image_file.h:
//   mask         the file's alpha becomes a sprite mask (visible: shows, transparent: hidden)
//   onto=RRGGBB  anti-aliased edges are blended onto this colour, the one the art lies on
//   rgb24        a 24-bit bitmap instead of an 8-bit one with a quantised palette
// Exit status: 0 done, 1 a file that cannot be read, converted or written, 2 bad usage.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "artwork/image_file.h"
#include "artwork/output.h"
#include "host/core/text.h"

namespace {

constexpr const char* kUsage =
    "usage: gauge_images OUTDIR ID=FILE[:mask][:onto=RRGGBB][:rgb24]...\n"
    "  FILE a PNG or BMP image; ID its bitmap id (decimal or 0x hexadecimal)\n"
    "  mask         make a sprite mask from the image's alpha\n"
    "  onto=RRGGBB  blend anti-aliased edges onto this colour, the one the art lies on\n"
    "  rgb24        write a 24-bit bitmap (default: 8-bit, quantised palette)\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<art::ImageSpec> specs;
  try {
    for (int i = 2; i < argc; ++i) specs.push_back(art::parse_image_spec(argv[i]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gauge_images: %s\n%s", e.what(), kUsage);
    return 2;
  }
  std::vector<art::BitmapFile> files;
  for (const art::ImageSpec& s : specs) {
    const std::string path = s.file.string();
    const std::optional<std::string> bytes = core::read_file(path);
    if (!bytes) {
      std::fprintf(stderr, "gauge_images: %s: cannot read the file\n", path.c_str());
      return 1;
    }
    try {
      std::string note;
      files.push_back(
          {s.id, s.file.stem().string() + (s.options.mask ? "_mask" : ""),
           art::image_bitmap({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()},
                             s.options, &note)});
      if (!note.empty())
        std::fprintf(stderr, "gauge_images: %s: note: %s\n", path.c_str(), note.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gauge_images: %s: %s\n", path.c_str(), e.what());
      return 1;
    }
  }
  try {
    art::write_bitmaps(std::filesystem::absolute(argv[1]).lexically_normal(), files);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gauge_images: %s\n", e.what());
    return 1;
  }
  return 0;
}
