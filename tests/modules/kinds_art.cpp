// Flat, exact colours for the "kinds" test module, so that tests can tell every element apart
// in a rendered frame.
#include "artwork/artwork.h"

namespace {

void fill(cairo_t* cr, art::Colour c) {
  art::set(cr, c);
  cairo_paint(cr);
}

void face(cairo_t* cr) { fill(cr, art::rgb8(128, 128, 128)); }
void needle(cairo_t* cr) { fill(cr, art::rgb8(255, 255, 255)); }
void slider(cairo_t* cr) { fill(cr, art::rgb8(200, 0, 0)); }
void icon0(cairo_t* cr) { fill(cr, art::rgb8(250, 0, 0)); }
void icon1(cairo_t* cr) { fill(cr, art::rgb8(0, 250, 0)); }
void icon2(cairo_t* cr) { fill(cr, art::rgb8(0, 0, 250)); }
void sprite(cairo_t* cr) { fill(cr, art::rgb8(250, 250, 0)); }

// The sprite shows through a near-black disc and under a white ring; outside it is hidden.
void mask(cairo_t* cr) {
  art::set(cr, art::rgb8(255, 255, 255));
  cairo_arc(cr, 50, 50, 34, 0, 6.2832);
  cairo_fill(cr);
  art::set(cr, art::colour::key_show);
  cairo_arc(cr, 50, 50, 30, 0, 6.2832);
  cairo_fill(cr);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = 0x100, .name = "face", .width = 100, .height = 100, .draw = face},
    {.id = 0x1200, .name = "needle", .width = 40, .height = 7, .draw = needle},
    {.id = 0x1300, .name = "slider", .width = 10, .height = 10, .draw = slider},
    {.id = 0x1400, .name = "icon0", .width = 20, .height = 20, .draw = icon0},
    {.id = 0x1401, .name = "icon1", .width = 20, .height = 20, .draw = icon1},
    {.id = 0x1402, .name = "icon2", .width = 20, .height = 20, .draw = icon2},
    {.id = 0x1500, .name = "sprite", .width = 40, .height = 40, .draw = sprite},
    {.id = 0x1501, .name = "mask", .width = 100, .height = 100, .draw = mask},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
