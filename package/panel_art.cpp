// The panel's background, which panel.cfg names beside it: painted panel metal the size of the
// window's canvas (size_mm), framed by a raised edge with screws, and the maker's plate in the
// corner the gauges leave free. No pixel is pure black, which a panel shows through.
#include "artwork/artwork.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr int kWidth = 1024, kHeight = 660;  // the window's size_mm in panel.cfg
constexpr art::Colour kPaint = art::rgb8(52, 54, 58);

// Fine horizontal brushing: faint light and dark strokes from a fixed sequence, the same on
// every build.
void brushing(cairo_t* cr) {
  std::uint32_t state = 0x2545f491;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state;
  };
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 2600; ++i) {
    const double y = next() % kHeight + 0.5, x = next() % kWidth, length = 40 + next() % 220;
    const bool light = next() % 2;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + length, y);
    art::set(cr, light ? art::rgb8(255, 255, 255) : art::rgb8(10, 10, 12), light ? 0.025 : 0.05);
    cairo_stroke(cr);
  }
}

void maker_plate(cairo_t* cr, double x, double y, double w, double h) {
  art::plate(cr, x, y, w, h, 5, art::rgb8(74, 76, 80));
  art::recess(cr, x + 10, y + 10, w - 20, h - 20, 3, art::rgb8(30, 31, 34));
  for (double sx : {x + 6.5, x + w - 6.5})
    for (double sy : {y + 6.5, y + h - 6.5}) art::screw(cr, sx, sy, 3, sx + sy);
  const double cx = x + w / 2;
  art::text(cr, cx, y + 0.36 * h, "QUEN", 30, art::Font::SansBold);
  art::text(cr, cx, y + 0.62 * h, "FOUR-ENGINE PANEL", 11, art::Font::CondensedBold);
  art::text(cr, cx, y + 0.79 * h, "VERSION 1.0", 9, art::Font::Condensed, art::Align::Centre,
            art::rgb8(170, 172, 176));
}

void draw_panel(cairo_t* cr) {
  // The paint, a little lighter at the top where the glare shield's light falls.
  cairo_pattern_t* paint = cairo_pattern_create_linear(0, 0, 0, kHeight);
  for (auto [at, f] : {std::pair{0.0, 1.12}, {0.5, 1.0}, {1.0, 0.84}}) {
    const art::Colour c = art::shade(kPaint, f);
    cairo_pattern_add_color_stop_rgb(paint, at, c.r, c.g, c.b);
  }
  cairo_rectangle(cr, 0, 0, kWidth, kHeight);
  cairo_set_source(cr, paint);
  cairo_fill(cr);
  cairo_pattern_destroy(paint);
  brushing(cr);

  // The raised edge all round, lit from the top left.
  art::set(cr, art::rgb8(120, 122, 126), 0.7);
  cairo_rectangle(cr, 1, 1, kWidth - 2, kHeight - 2);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  art::set(cr, art::rgb8(18, 18, 20), 0.8);
  cairo_move_to(cr, kWidth - 1, 2);
  cairo_line_to(cr, kWidth - 1, kHeight - 1);
  cairo_line_to(cr, 2, kHeight - 1);
  cairo_stroke(cr);
  for (double x : {4.5, kWidth - 4.5})
    for (double y : {4.5, kHeight - 4.5}) art::screw(cr, x, y, 3, x + y);

  maker_plate(cr, 800, 498, 190, 110);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = 1,
     .name = "ZB_Quen_panel",
     .width = kWidth,
     .height = kHeight,
     .depth = art::Depth::Rgb24,
     .draw = draw_panel},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
