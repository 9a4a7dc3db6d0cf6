// Artwork of the radio compass: the dial in its bezel and the needle. Every graduation and
// figure stands in the direction in which the needle points for its bearing, worked out from
// the calibration table in radiocompass.h the way the host interpolates it.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "navigation/ZB_Quen_Radiocompass/radiocompass.h"

using namespace radiocompass;

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Pixel centres: an integer point of the records is the centre of that pixel.
constexpr double kCx = kCentre.x + 0.5, kCy = kCentre.y + 0.5;

// The screen direction (degrees, 0 right, clockwise) of the needle for a bearing: where the host
// turns it.
double needle_direction(double bearing) { return art::needle_direction(kTable, kCentre, bearing); }

constexpr double kBezelOuter = 143, kBezelInner = 128;
constexpr double kTickOuter = 122;  // the needle's tip (110 px) reaches into the graduations

// The title engraved along the bottom of the bezel, left to right, the tops of the letters
// towards the centre: the needle turns all the way round and reaches 110 px out, so anywhere
// on the dial some bearing would hide a title. Each letter takes its own width of the arc
// (narrow I and space, wide M), the rest kTitlePitch pixels.
constexpr double kTitleRadius = (kBezelOuter + kBezelInner) / 2, kTitlePitch = 7.2;
static_assert(kTitleRadius - 4 > kNeedleWidth - kPivot.x);

double letter_width(char c) { return c == 'I' ? 4.2 : c == ' ' ? 5 : c == 'M' ? 9 : kTitlePitch; }

void bezel_title(cairo_t* cr, std::string_view title) {
  double length = 0;
  for (char c : title) length += letter_width(c);
  double along = -length / 2;  // from the bottom of the bezel, towards the right
  for (std::size_t i = 0; i < title.size(); ++i) {
    const double w = letter_width(title[i]);
    const double a = std::numbers::pi / 2 - (along + w / 2) / kTitleRadius;
    along += w;
    cairo_save(cr);
    cairo_translate(cr, kCx + kTitleRadius * std::cos(a), kCy + kTitleRadius * std::sin(a));
    cairo_rotate(cr, a - std::numbers::pi / 2);
    art::text(cr, 0, 0, title.substr(i, 1), 10, art::Font::CondensedBold, art::Align::Centre,
              art::rgb8(176, 178, 174));
    cairo_restore(cr);
  }
}

void draw_face(cairo_t* cr) {
  // Dial: a dark face, a shade lighter towards the middle.
  cairo_pattern_t* dial = cairo_pattern_create_radial(kCx, kCy - 30, 10, kCx, kCy, kBezelInner);
  cairo_pattern_add_color_stop_rgb(dial, 0, 0.13, 0.135, 0.145);
  cairo_pattern_add_color_stop_rgb(dial, 1, 0.075, 0.078, 0.085);
  cairo_arc(cr, kCx, kCy, kBezelInner + 1, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, dial);
  cairo_fill(cr);
  cairo_pattern_destroy(dial);

  for (int b = 0; b < 360; b += 5) {
    const double dir = needle_direction(b);
    if (b % 30 == 0)
      art::radial_tick(cr, kCx, kCy, dir, 102, kTickOuter, 3);
    else if (b % 10 == 0)
      art::radial_tick(cr, kCx, kCy, dir, 108, kTickOuter, 2);
    else
      art::radial_tick(cr, kCx, kCy, dir, 113, kTickOuter, 1.2);
  }
  for (int b = 0; b < 360; b += 30) {
    const double a = needle_direction(b) * kDeg, r = 84;
    art::text(cr, kCx + r * std::cos(a), kCy + r * std::sin(a), std::to_string(b / 10), 22,
              art::Font::CondensedBold);
  }
  // Hub under the needle's pivot.
  cairo_arc(cr, kCx, kCy, 6, 0, 2 * std::numbers::pi);
  art::set(cr, art::rgb8(70, 72, 76));
  cairo_fill(cr);

  art::bezel(cr, kCx, kCy, kBezelOuter, kBezelInner);
  for (int k = 0; k < 4; ++k) {
    const double a = (45 + 90 * k) * kDeg, r = (kBezelOuter + kBezelInner) / 2;
    art::screw(cr, kCx + r * std::cos(a), kCy + r * std::sin(a), 4.5, 30 + 50 * k);
  }
  bezel_title(cr, "RADIO COMPASS");
}

// The needle lies along +x from its pivot: a white tapered pointer to the tip, a dark hub and a
// dark counterweight at the far end of a short arm.
void draw_needle(cairo_t* cr) {
  constexpr double px = kPivot.x + 0.5, py = kPivot.y + 0.5, tip = kNeedleWidth - 0.5;
  const art::Colour dark = art::rgb8(36, 37, 40), dark_edge = art::rgb8(90, 92, 96);

  // Arm and counterweight.
  cairo_rectangle(cr, 20, py - 2, px - 20, 4);
  art::set(cr, dark);
  cairo_fill(cr);
  art::rounded_rect(cr, 1.5, py - 6, 22, 12, 4);
  art::set(cr, dark);
  cairo_fill_preserve(cr);
  art::set(cr, dark_edge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  // Pointer.
  cairo_move_to(cr, px, py - 3.5);
  cairo_line_to(cr, tip - 16, py - 2.2);
  cairo_line_to(cr, tip, py);
  cairo_line_to(cr, tip - 16, py + 2.2);
  cairo_line_to(cr, px, py + 3.5);
  cairo_close_path(cr);
  art::set(cr, art::colour::marking);
  cairo_fill_preserve(cr);
  art::set(cr, art::rgb8(120, 120, 116));
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);

  // Hub with a cap.
  cairo_arc(cr, px, py, 7, 0, 2 * std::numbers::pi);
  art::set(cr, dark);
  cairo_fill_preserve(cr);
  art::set(cr, dark_edge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_pattern_t* cap = cairo_pattern_create_radial(px - 1.2, py - 1.2, 0, px, py, 3.5);
  cairo_pattern_add_color_stop_rgb(cap, 0, 0.62, 0.63, 0.65);
  cairo_pattern_add_color_stop_rgb(cap, 1, 0.2, 0.2, 0.22);
  cairo_arc(cr, px, py, 3.5, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kFaceWidth, .height = kFaceHeight, .draw = draw_face},
    {.id = kNeedleId,
     .name = "needle",
     .width = kNeedleWidth,
     .height = kNeedleHeight,
     .draw = draw_needle},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
