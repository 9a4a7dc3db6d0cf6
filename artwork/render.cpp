/*
 * Turns one bitmap entry into the bytes of a .bmp file: draw on a cairo surface, flatten to opaque
 * pixels, then encode at the entry's depth.
 */
#include "artwork/render.h"

#include <stdexcept>
#include <string>

#include "artwork/bmp_encoder.h"
#include "artwork/flatten.h"

namespace art {

std::vector<std::uint8_t> render(const Bitmap& bitmap) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  cairo_t* cr = cairo_create(surface);
  prepare(cr);
  bitmap.draw(cr);
  // Cairo errors stick to the context, so this one check, made before cr is destroyed, covers the
  // drawing calls above.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::runtime_error(std::string("drawing ") + bitmap.name + ": " +
                             cairo_status_to_string(status));
  }
  const std::vector<Rgb> pixels = flatten(surface);
  cairo_surface_destroy(surface);
  return encode_bmp(pixels, bitmap.width, bitmap.height, bitmap.depth);
}

}  // namespace art
