// The check fixtures' face and needle, the needle's anti-aliased edges flattened onto black as
// an image editor does over a black background: every pixel it touches kept, darkened by how
// little of it the needle covers.
#include "artwork/artwork.h"

namespace {

void face(cairo_t* cr) {
  art::set(cr, art::rgb8(128, 128, 128));
  cairo_paint(cr);
}

void needle(cairo_t* cr) {
  cairo_move_to(cr, 0.5, 0.8);
  cairo_line_to(cr, 39.2, 3.5);
  cairo_line_to(cr, 0.5, 6.2);
  cairo_close_path(cr);
  art::set(cr, art::rgb8(240, 240, 236));
  cairo_fill(cr);
  // Composited over black and made opaque: cairo keeps colour premultiplied by coverage.
  cairo_surface_t* s = cairo_get_target(cr);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
      if (row[x] >> 24) row[x] |= 0xff000000u;
  }
  cairo_surface_mark_dirty(s);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = 0x100, .name = "face", .width = 100, .height = 100, .draw = face},
    {.id = 0x1200, .name = "needle", .width = 40, .height = 7, .draw = needle},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
