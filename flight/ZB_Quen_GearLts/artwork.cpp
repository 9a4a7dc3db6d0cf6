// Artwork of the landing gear lights: the plate with its three red and three green lamps and
// their labels (the face), and the lamps alone, dark (picture 0), with the red lamps lit and with
// the green lamps lit. The lamp pictures are drawn lit at night, so they hold nothing of the
// plate, which is dimmed then like every case. All come from one drawing, so a lit lamp lies
// exactly on its dark one, and the dark lamps on the face's.
#include "artwork/artwork.h"

#include <numbers>

#include "flight/ZB_Quen_GearLts/gear.h"

using namespace gear;

namespace {

constexpr double kFull = 2 * std::numbers::pi;

constexpr double kLampX[3] = {36, 75, 114};  // left main, nose, right main
constexpr double kRedY = 40, kGreenY = 112;
constexpr double kLens = 12, kRim = 16;

struct Lens {
  art::Colour dark, lit;
};
constexpr Lens kRed{art::rgb8(70, 14, 12), art::rgb8(255, 52, 36)};
constexpr Lens kGreen{art::rgb8(12, 52, 20), art::rgb8(70, 255, 96)};

void lamp(cairo_t* cr, double x, double y, const Lens& lens, bool lit) {
  // A knurled bezel ring round a domed lens; its outer edge in whole pixels, the same on the
  // plate and on the transparent lamp pictures.
  cairo_pattern_t* rim = cairo_pattern_create_linear(x, y - kRim, x, y + kRim);
  cairo_pattern_add_color_stop_rgb(rim, 0, 0.58, 0.59, 0.61);
  cairo_pattern_add_color_stop_rgb(rim, 1, 0.10, 0.10, 0.11);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_arc(cr, x, y, kRim, 0, kFull);
  cairo_set_source(cr, rim);
  cairo_fill(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_pattern_destroy(rim);
  cairo_arc(cr, x, y, kLens + 1.5, 0, kFull);
  art::set(cr, art::colour::slot);
  cairo_fill(cr);

  const art::Colour core = lit ? art::shade(lens.lit, 1.0) : lens.dark;
  const art::Colour edge = lit ? art::shade(lens.lit, 0.55) : art::shade(lens.dark, 0.45);
  cairo_pattern_t* glass = cairo_pattern_create_radial(x - 3, y - 3, 1, x, y, kLens);
  const art::Colour centre = lit ? art::rgb8(255, 250, 235) : art::shade(lens.dark, 1.5);
  cairo_pattern_add_color_stop_rgb(glass, 0, centre.r, centre.g, centre.b);
  cairo_pattern_add_color_stop_rgb(glass, lit ? 0.35 : 0.5, core.r, core.g, core.b);
  cairo_pattern_add_color_stop_rgb(glass, 1, edge.r, edge.g, edge.b);
  cairo_arc(cr, x, y, kLens, 0, kFull);
  cairo_set_source(cr, glass);
  cairo_fill(cr);
  cairo_pattern_destroy(glass);
  if (lit) {
    // Light spilling over the rim.
    cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, kLens, x, y, kRim + 3);
    cairo_pattern_add_color_stop_rgba(glow, 0, lens.lit.r, lens.lit.g, lens.lit.b, 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 1, lens.lit.r, lens.lit.g, lens.lit.b, 0);
    cairo_arc(cr, x, y, kRim + 3, 0, kFull);
    cairo_arc_negative(cr, x, y, kLens, kFull, 0);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
  }
  // Catch light on the glass.
  cairo_arc(cr, x - 4, y - 4.5, 2.6, 0, kFull);
  art::set(cr, art::colour::marking, lit ? 0.8 : 0.35);
  cairo_fill(cr);
}

enum class Lit { None, Red, Green };

template <Lit L>
void draw_lamps(cairo_t* cr) {
  for (double x : kLampX) {
    lamp(cr, x, kRedY, kRed, L == Lit::Red);
    lamp(cr, x, kGreenY, kGreen, L == Lit::Green);
  }
}

void draw_face(cairo_t* cr) {
  art::plate(cr, 1, 1, kSize - 2, kSize - 2, 12);
  for (double x : {11.0, kSize - 11.0})
    for (double y : {11.0, kSize - 11.0}) art::screw(cr, x, y, 3.5, x + y);
  draw_lamps<Lit::None>(cr);
  art::text(cr, kSize / 2.0, 68, "UNDERCARRIAGE", 11, art::Font::CondensedBold);
  art::text(cr, kSize / 2.0, 85, "DOWN", 10, art::Font::CondensedBold);
}

constexpr art::Bitmap kBitmaps[] = {
    // In true colour, so that the dark lamps come out alike on the face and on picture 0.
    {.id = kFaceId,
     .name = "face",
     .width = kSize,
     .height = kSize,
     .depth = art::Depth::Rgb24,
     .draw = draw_face},
    {.id = kLampsId,
     .name = "dark",
     .width = kSize,
     .height = kSize,
     .depth = art::Depth::Rgb24,
     .draw = draw_lamps<Lit::None>},
    {.id = kLampsId + 1,
     .name = "red",
     .width = kSize,
     .height = kSize,
     .draw = draw_lamps<Lit::Red>},
    {.id = kLampsId + 2,
     .name = "green",
     .width = kSize,
     .height = kSize,
     .draw = draw_lamps<Lit::Green>},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
