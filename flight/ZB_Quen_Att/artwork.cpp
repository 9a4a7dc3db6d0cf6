// Artwork of the attitude indicator: the face (plate, bezel with the bank scale, caging knob and
// the blue sphere that shows as the sky), the horizon card with its white pitch ladder, and the
// card's mask (the window in near-black, the bank scale and the fixed aircraft symbol; the ring
// itself is left to the face, so that at night it is dimmed as every case is while the card and
// its markings are lit). Face, window and
// card share the centre point of the records, and the ladder's marks lie kTenDegrees apart, the
// distance the card moves for 10 degrees of pitch.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>

#include "flight/ZB_Quen_Att/attitude.h"

using namespace attitude;

namespace {

constexpr double kFull = 2 * std::numbers::pi;

// Pixel centres: an integer point of the records is the middle of its pixel.
constexpr double kCx = kCentre.x + 0.5, kCy = kCentre.y + 0.5;

constexpr double kWindow = 125;  // radius of the bezel window
constexpr double kBezelOuter = 140;
// The card covers the window at every bank while it stands level.
static_assert(kWindow < kCardSize / 2.0);

// The caging knob sits on the bezel's rim at the lower right.
constexpr double kKnobX = kCx + 106, kKnobY = kCy + 106, kKnobRadius = 14;
static_assert(kKnobX + kKnobRadius < kMaskWidth && kKnobY + kKnobRadius < kMaskHeight);
static_assert(kCy + kBezelOuter < kMaskHeight && kCx + kBezelOuter < kMaskWidth);

// Ladder marks on the sky: white, which reads on the mid-blue sky by day and, lit with the card,
// on the dimmed sky at night.
constexpr art::Colour kSkyInk = art::colour::marking;
constexpr art::Colour kGround = art::rgb8(16, 16, 16);  // the card's ground half

// Where the face turns from sky to ground, below the window's centre. The card's sky half is
// transparent, so the face shows through it as the sky; beyond the card's lower edge, which a
// dive brings into the window, the face shows as well and should be ground. With the wings
// level a face point v pixels below the centre is seen through the sky for a pitch above
// v / kPixelsPerDegree and beyond the card's edge for a pitch below
// (v - kCardSize / 2) / kPixelsPerDegree: the two ranges are equally wide at v = kCardSize / 4,
// so the sky ends there and the ground begins (the first pixel row whose middle lies that far
// down). At that edge a level dive of 45 degrees meets the card's edge; a steeper one still
// shows a dark band of sky below it, and a climb beyond 45 degrees, or a steep bank, sees some
// of this ground through the sky half, in the window's bottom.
constexpr double kGroundEdge = kCardSize / 4.0 - 0.5;

void knob(cairo_t* cr) {
  // Knurled rim, then a domed cap lit from the top left.
  for (int i = 0; i < 36; ++i)
    art::radial_tick(cr, kKnobX, kKnobY, i * 10.0, kKnobRadius - 3, kKnobRadius, 2.2,
                     i % 2 ? art::rgb8(30, 31, 33) : art::rgb8(92, 94, 98));
  cairo_pattern_t* cap =
      cairo_pattern_create_radial(kKnobX - 4, kKnobY - 4, 1, kKnobX, kKnobY, kKnobRadius - 2.5);
  cairo_pattern_add_color_stop_rgb(cap, 0, 0.52, 0.53, 0.55);
  cairo_pattern_add_color_stop_rgb(cap, 1, 0.12, 0.12, 0.13);
  cairo_arc(cr, kKnobX, kKnobY, kKnobRadius - 2.5, 0, kFull);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  art::line(cr, kKnobX - 6, kKnobY, kKnobX + 6, kKnobY, 1.6, art::colour::marking);
}

// The bank scale on the bezel: marks at 10, 20, 30, 45 and 60 degrees either side of the zero
// index at the top, read against the card's pointer.
void bank_scale(cairo_t* cr) {
  for (int side : {1, -1}) {
    for (int bank : {10, 20, 30, 45, 60}) {
      const bool major = bank == 30 || bank == 60;
      art::radial_tick(cr, kCx, kCy, -90 + side * bank, kWindow + 2, kWindow + (major ? 12 : 8),
                       major ? 2.6 : 1.8);
    }
  }
  // Zero index: a triangle on the ring pointing down at the window.
  cairo_move_to(cr, kCx, kCy - kWindow - 1.5);
  cairo_line_to(cr, kCx - 5.5, kCy - kWindow - 11);
  cairo_line_to(cr, kCx + 5.5, kCy - kWindow - 11);
  cairo_close_path(cr);
  art::set(cr, art::colour::marking);
  cairo_fill(cr);
}

void bezel(cairo_t* cr) {
  art::bezel(cr, kCx, kCy, kBezelOuter, kWindow);
  bank_scale(cr);
  knob(cr);
}

void draw_face(cairo_t* cr) {
  art::plate(cr, 3, 1, kFaceWidth - 3, kFaceHeight - 2, 22);
  for (double dx : {-129.5, 129.5})
    for (double dy : {-140.5, 140.5}) art::screw(cr, kCx + dx, kCy + dy, 5, 75 + dx / 3 + dy / 5);
  art::text(cr, kKnobX - 22, kCy + kBezelOuter + 5, "PULL TO CAGE", 8, art::Font::CondensedBold);

  // The blue sphere, lit from above: light at the top, darkening towards the bottom of the
  // window, and below kGroundEdge the card's own ground, where a dive shows the face beyond the
  // card's lower edge (see kGroundEdge).
  cairo_pattern_t* sphere = cairo_pattern_create_linear(0, kCy - kWindow, 0, kCy + kWindow);
  auto stop = [&](double v, art::Colour c) {
    cairo_pattern_add_color_stop_rgb(sphere, (v + kWindow) / (2 * kWindow), c.r, c.g, c.b);
  };
  stop(-kWindow, art::rgb8(124, 152, 186));
  stop(0, art::rgb8(98, 124, 156));
  // The lowest part of the sky fades into the ground: a sky seen there in a steep bank or
  // climb, or a strip of it below the card's edge in a steep dive, then shows no hard edge.
  stop(kGroundEdge - 33.5, art::rgb8(66, 82, 102));
  stop(kGroundEdge, kGround);
  cairo_arc(cr, kCx, kCy, kWindow + 2, 0, kFull);
  cairo_set_source(cr, sphere);
  cairo_fill(cr);
  cairo_pattern_destroy(sphere);
  cairo_pattern_t* light =
      cairo_pattern_create_radial(kCx - 30, kCy - 62, 4, kCx - 30, kCy - 62, 110);
  cairo_pattern_add_color_stop_rgba(light, 0, 1, 1, 1, 0.16);
  cairo_pattern_add_color_stop_rgba(light, 1, 1, 1, 1, 0);
  cairo_arc(cr, kCx, kCy, kWindow + 2, 0, kFull);
  cairo_set_source(cr, light);
  cairo_fill(cr);
  cairo_pattern_destroy(light);
  // The ground in whole rows and the exact colour, so that the card's edge does not show on it.
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_arc(cr, kCx, kCy, kWindow + 2, 0, kFull);
  cairo_clip(cr);
  cairo_rectangle(cr, 0, kCy + kGroundEdge, kFaceWidth, kFaceHeight);
  art::set(cr, kGround);
  cairo_fill(cr);
  cairo_restore(cr);

  bezel(cr);
}

// Card rows, continuous: the middle of pixel row r is r + 0.5, and the horizon row's middle is
// the card's centre.
constexpr double kCardMid = kCardSize / 2 + 0.5;  // the middle of the card's centre pixel
constexpr double pitch_y(double degrees) { return kHorizonRow + 0.5 - degrees * kPixelsPerDegree; }
static_assert(pitch_y(kLimit) > 12 && pitch_y(-kLimit) < kCardSize - 12);

// A mark on the transparent sky half. Partly covered pixels there end up either transparent or
// solid, so a smooth mark would come out ragged; it is whole rows instead, as close to y as
// whole rows can be (within half a pixel).
void sky_mark(cairo_t* cr, double x0, double x1, double y, int rows) {
  cairo_rectangle(cr, std::round(x0), std::round(y - rows / 2.0), std::round(x1) - std::round(x0),
                  rows);
  art::set(cr, kSkyInk);
  cairo_fill(cr);
}

void draw_card(cairo_t* cr) {
  // Ground below the horizon row, in the exact dark grey; the sky half stays transparent.
  cairo_rectangle(cr, 0, kHorizonRow + 1, kCardSize, kCardSize - kHorizonRow - 1);
  art::set(cr, art::rgb8(16, 16, 16));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, kHorizonRow, kCardSize, 1);
  art::set(cr, art::colour::marking);
  cairo_fill(cr);

  constexpr double cx = kCardMid;
  for (int k = -16; k <= 16; ++k) {
    if (k == 0) continue;
    const double degrees = 5.0 * k, y = pitch_y(degrees);
    const bool long_mark = k % 2 == 0;
    const int half = long_mark ? 17 : 7;
    if (k > 0) {
      sky_mark(cr, cx - half, cx + half, y, long_mark ? 2 : 1);
    } else {
      art::line(cr, cx - half, y, cx + half, y, long_mark ? 2 : 1.5);
    }
    if (long_mark) {
      const std::string figure = std::to_string(std::abs(k) * 5);
      art::text(cr, cx - half - 4, y, figure, 9, art::Font::CondensedBold, art::Align::Right);
      art::text(cr, cx + half + 4, y, figure, 9, art::Font::CondensedBold, art::Align::Left);
    }
  }
  // The ladder's spine down the middle column, through the horizon.
  art::line(cr, cx, pitch_y(kLimit), cx, kHorizonRow, 1.5, kSkyInk);
  art::line(cr, cx, kHorizonRow + 1, cx, pitch_y(-kLimit), 1.5, art::colour::marking);

  // Bank pointer at the top end, read against the bezel's bank scale: white like the ladder, on
  // the blue sky it needs no outline (which would show as a dark fringe when it turns).
  constexpr double tip = kCardMid - (kWindow - 2);
  cairo_move_to(cr, cx, tip);
  cairo_line_to(cr, cx - 5, tip + 7);
  cairo_line_to(cr, cx + 5, tip + 7);
  cairo_close_path(cr);
  art::set(cr, kSkyInk);
  cairo_fill(cr);
}

// The fixed aircraft symbol, seen from behind: wings across the window's middle, a round
// fuselage and a short fin, white with a dark edge so it reads against sky and horizon alike.
void aircraft_symbol(cairo_t* cr) {
  cairo_new_path(cr);
  for (int side : {1, -1}) {
    const double inner = kCx + side * 10, outer = kCx + side * 74;
    cairo_move_to(cr, inner, kCy - 2);
    cairo_line_to(cr, outer, kCy - 2);
    cairo_line_to(cr, outer, kCy + 2);
    cairo_line_to(cr, inner, kCy + 2);
    cairo_close_path(cr);
  }
  cairo_rectangle(cr, kCx - 1.5, kCy - 15, 3, 10);
  cairo_new_sub_path(cr);
  cairo_arc(cr, kCx, kCy, 6, 0, kFull);
  art::set(cr, art::rgb8(46, 46, 48));
  cairo_set_line_width(cr, 2);
  cairo_stroke_preserve(cr);
  art::set(cr, art::colour::marking);
  cairo_fill(cr);
}

void draw_mask(cairo_t* cr) {
  // The window, exactly near-black: the card shows wherever this colour is.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_arc(cr, kCx, kCy, kWindow + 1, 0, kFull);
  art::set(cr, art::colour::key_show);
  cairo_fill(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  // The window's rim: the bezel's inner lip, kept dark so that it stays so when lit at night. It
  // covers the card's smooth edge, which a dive brings to the rim, and the face's own lip.
  cairo_pattern_t* lip = cairo_pattern_create_linear(0, kCy - kWindow, 0, kCy + kWindow);
  cairo_pattern_add_color_stop_rgb(lip, 0, 0.03, 0.03, 0.035);
  cairo_pattern_add_color_stop_rgb(lip, 1, 0.2, 0.2, 0.21);
  cairo_arc(cr, kCx, kCy, kWindow + 0.5, 0, kFull);
  cairo_set_source(cr, lip);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_pattern_destroy(lip);
  bank_scale(cr);
  aircraft_symbol(cr);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kFaceWidth, .height = kFaceHeight, .draw = draw_face},
    {.id = kCardId, .name = "card", .width = kCardSize, .height = kCardSize, .draw = draw_card},
    {.id = kMaskId, .name = "mask", .width = kMaskWidth, .height = kMaskHeight, .draw = draw_mask},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
