// The gauge-facing side of the artwork renderer. A gauge's artwork.cpp declares its bitmaps as a
// table of draw functions and draws them with cairo and the helpers below, which carry the visual
// language that every gauge of the panel shares (metal plates, screws, bezels, markings, fonts).
//
//   static void draw_face(cairo_t* cr) { ... }
//   constexpr art::Bitmap kBitmaps[] = {
//       {.id = 0x100, .name = "face", .width = 200, .height = 200, .draw = draw_face},
//   };
//   constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
//
// Each draw function gets a fresh, fully transparent ARGB32 surface of exactly the bitmap's size.
// Whatever stays transparent becomes pure black, the colour the host does not draw.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <numbers>
#include <span>
#include <string_view>

#include "framework/format.h"

namespace art {

enum class Depth { Palette8, Rgb24 };

struct Bitmap {
  unsigned id;       // resource id
  const char* name;  // file name in the output folder, without ".bmp"
  int width, height;
  Depth depth = Depth::Palette8;
  void (*draw)(cairo_t*);
};

// Defined by the gauge; the renderer writes every entry, in order.
extern const std::span<const Bitmap> gauge_bitmaps;

// ---- Colours ------------------------------------------------------------------------------

struct Colour {
  double r, g, b;
};

// An exact 8-bit colour: painted opaque it reaches the bitmap unchanged.
constexpr Colour rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
// The colour with every channel multiplied by f (darker below 1, lighter above), clamped.
Colour shade(Colour c, double f);

namespace colour {
inline constexpr Colour panel = rgb8(54, 56, 59);       // dark grey panel metal
inline constexpr Colour panel_dark = rgb8(28, 29, 31);  // recesses, outlines
inline constexpr Colour bezel = rgb8(24, 24, 26);       // instrument bezels, dial faces
// White markings and labels: the brightest paint, so that on the faces dimmed at night (which
// leave at most a fifth of a channel) they stay as legible as the dimming allows.
inline constexpr Colour marking = rgb8(255, 255, 252);
inline constexpr Colour slot = rgb8(9, 9, 10);          // openings, slots, deep shadow
inline constexpr Colour amber = rgb8(255, 170, 20);
inline constexpr Colour red = rgb8(225, 40, 30);
inline constexpr Colour green = rgb8(60, 210, 80);
// Markings in colour on faces that are dimmed at night: light enough that, dimmed, they still
// read beside the white ones and keep their hue.
inline constexpr Colour luminous_green = rgb8(100, 240, 120);
inline constexpr Colour luminous_amber = rgb8(255, 190, 60);
// Key colours that survive quantisation exactly and are used by no other pixel.
inline constexpr Colour key_show = rgb8(1, 1, 1);  // sprite masks: the sprite shows here
}  // namespace colour

void set(cairo_t* cr, Colour c, double alpha = 1.0);

// ---- Shapes -------------------------------------------------------------------------------

// Adds a rounded rectangle to the current path.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);

// A raised metal plate: filled with a soft top-to-bottom sheen, bevelled edge (light top left,
// dark bottom right) and a dark outline.
void plate(cairo_t* cr, double x, double y, double w, double h, double r,
           Colour base = colour::panel);

// A recess in a plate: darker fill, shadow on the top left, catch light on the bottom right.
void recess(cairo_t* cr, double x, double y, double w, double h, double r,
            Colour base = colour::panel_dark);

// A slotted screw head, countersunk, lit from the top left. slot_deg turns the slot.
void screw(cairo_t* cr, double cx, double cy, double r, double slot_deg = 45);

// A round instrument bezel ring between r_inner and r_outer; the inside is left untouched.
void bezel(cairo_t* cr, double cx, double cy, double r_outer, double r_inner);

// A straight mark of the given width with square ends.
void line(cairo_t* cr, double x0, double y0, double x1, double y1, double width,
          Colour c = colour::marking);

// A radial dial mark from r_in to r_out about (cx, cy). Angles are screen directions in degrees,
// 0 pointing right and growing clockwise (y points down), as atan2(dy, dx) gives them.
void radial_tick(cairo_t* cr, double cx, double cy, double angle_deg, double r_in, double r_out,
                 double width, Colour c = colour::marking);

// A needle lying along +x from its pivot (px, py): a tapered pointer of the given length, a
// counterweight tail behind the pivot and a pivot cap. Needle bitmaps are drawn pointing right
// because the host turns them about the pivot with +x along the needle's angle.
void needle(cairo_t* cr, double px, double py, double length, double tail, double width,
            Colour c = colour::marking);

// The screen direction in degrees (0 right, clockwise, in (-180, 180]) in which the host turns
// a needle pivoted at `pivot` on the gauge for `value`, from the needle's calibration marks as
// its geometry header holds them. Marks drawn in this direction lie under the needle for their
// value, because the host's own rule places it.
inline double needle_direction(std::span<const gauge::Mark> marks, gauge::Point pivot,
                               double value) {
  return gauge::needle_degrees(marks, pivot, value);
}

// ---- Text ---------------------------------------------------------------------------------

enum class Font { Sans, SansBold, Condensed, CondensedBold };
enum class Align { Left, Centre, Right };

// Text of `size` pixels whose capitals are centred vertically on y; x is the left end, the
// centre or the right end of the ink. DejaVu fonts, grey anti-aliasing, no hinting. `embolden`
// widens every stroke by that many pixels, which keeps small text whole where it is drawn on a
// transparent bitmap (whose edge pixels are either solid or left out).
void text(cairo_t* cr, double x, double y, std::string_view s, double size,
          Font font = Font::CondensedBold, Align align = Align::Centre, Colour c = colour::marking,
          double embolden = 0);

// Fixes the font options that make text the same on every machine (called by the renderer).
void prepare(cairo_t* cr);

}  // namespace art
