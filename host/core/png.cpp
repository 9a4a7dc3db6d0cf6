/*
 * Encodes an image or a rectangle of it to PNG in memory with stb_image_write; writing to disk
 * encodes first, so a failed encode never truncates an existing file.
 */
#include "host/core/png.h"

#include <fstream>
#include <stdexcept>

#include "host/core/text.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace core {

std::vector<uint8_t> encode_png(const Image& image) {
  return encode_png(image, 0, 0, image.width, image.height);
}

std::vector<uint8_t> encode_png(const Image& image, int x, int y, int width, int height) {
  if (width < 1 || height < 1) throw std::invalid_argument("cannot encode an empty image as PNG");
  if (x < 0 || y < 0 || x + width > image.width || y + height > image.height)
    throw std::invalid_argument("the region lies outside the image");
  std::vector<uint8_t> bytes;
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // The stride is the whole image's row, not the region's: in a 10-pixel-wide image, region (2, 3)
  // starts at pixel 32 and its rows lie 40 bytes apart.
  if (!stbi_write_png_to_func(append, &bytes, width, height, 4,
                              &image.pixels[size_t(y) * image.width + x], image.width * 4))
    throw std::runtime_error("PNG encoding failed");
  return bytes;
}

void write_png(const std::string& path, const Image& image) {
  const auto bytes = encode_png(image);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes buffered bytes, so the check below catches late write errors as well as a
  // failed open.
  file.close();
  if (!file) throw InputError(path + ": cannot write the PNG file");
}

}  // namespace core
