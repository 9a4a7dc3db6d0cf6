// Artwork of the radio magnetic indicator: the face with its window, lubber mark and knob; the
// compass card; the card's mask; the two bearing pointers and the set-direction marker. The
// card is drawn round its sprite centre and the window round the same gauge point, so the card
// turns true inside it; the needles are drawn along +x from their pivots.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "navigation/ZB_Quen_RMI/rmi.h"

using namespace rmi;

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kFull = 2 * std::numbers::pi;

// Pixel centres: an integer point of the records is the centre of that pixel.
constexpr double kCx = kCentre.x + 0.5, kCy = kCentre.y + 0.5;
// The host lays the card's centre pixel (width / 2, height / 2) on the sprite's centre point.
constexpr double kCardCx = kWidth / 2 + 0.5, kCardCy = kHeight / 2 + 0.5;

constexpr double kCardRadius = 54;
constexpr double kWindowRadius = 56.5, kRingOuter = 61;
constexpr double kKnobX = 119.5, kKnobY = 117, kKnobRadius = 12.5;  // centred on the strip

// On the gauge the card lies wholly inside the mask's window (the mask lies at the gauge's
// origin), however it is turned: the card's own edge, not the mask, bounds what shows.
static_assert((kMaskCentre.x + 0.5 - kCx) * (kMaskCentre.x + 0.5 - kCx) +
                  (kMaskCentre.y + 0.5 - kCy) * (kMaskCentre.y + 0.5 - kCy) <
              (kMaskDiameter / 2.0 - kCardRadius) * (kMaskDiameter / 2.0 - kCardRadius));
// The knob fills the two areas and the strip between them.
static_assert(kKnobX - kKnobRadius <= kKnobDownArea.x + 2 &&
              kKnobX + kKnobRadius >= kKnobUpArea.x + kKnobUpArea.width - 2);
static_assert(kKnobX > kKnobDownArea.x + kKnobDownArea.width && kKnobX < kKnobUpArea.x);

constexpr art::Colour kCardGround = art::rgb8(26, 27, 30);
constexpr art::Colour kWindow = art::rgb8(8, 8, 9);
constexpr art::Colour kSingleBarColour = art::rgb8(250, 204, 60);  // the No. 1 pointer, amber
// Both pointers' tails end this far behind the pivot, short of their heads, so that head
// and tail are never mistaken for one another.
constexpr double kTailReach = 40.5;
constexpr double kDoubleTailReach = 28;

void disc(cairo_t* cr, double x, double y, double r, art::Colour c) {
  cairo_arc(cr, x, y, r, 0, kFull);
  art::set(cr, c);
  cairo_fill(cr);
}

// ---- Face ---------------------------------------------------------------------------------

void knob(cairo_t* cr) {
  // Shadow on the plate, then the knurled rim and a domed cap.
  disc(cr, kKnobX + 1.2, kKnobY + 1.5, kKnobRadius + 0.5, art::rgb8(14, 14, 15));
  disc(cr, kKnobX, kKnobY, kKnobRadius, art::rgb8(34, 35, 38));
  for (int k = 0; k < 40; ++k) {
    const double a = k * 9.0;
    art::radial_tick(cr, kKnobX, kKnobY, a, kKnobRadius - 2.6, kKnobRadius - 0.3, 1.1,
                     k % 2 ? art::rgb8(18, 18, 20) : art::rgb8(92, 94, 98));
  }
  cairo_pattern_t* cap =
      cairo_pattern_create_radial(kKnobX - 3, kKnobY - 3.5, 1, kKnobX, kKnobY, kKnobRadius - 2.5);
  cairo_pattern_add_color_stop_rgb(cap, 0, 0.42, 0.43, 0.45);
  cairo_pattern_add_color_stop_rgb(cap, 1, 0.11, 0.115, 0.125);
  cairo_arc(cr, kKnobX, kKnobY, kKnobRadius - 2.6, 0, kFull);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
  // Arrows on the cap: down on the left half, up on the right, as the cursors show.
  for (auto [x, up] : {std::pair{kKnobX - 4, false}, {kKnobX + 4, true}}) {
    const double tip = up ? kKnobY - 3 : kKnobY + 3, base = up ? kKnobY + 1.5 : kKnobY - 1.5;
    cairo_move_to(cr, x, tip);
    cairo_line_to(cr, x + 2.3, base);
    cairo_line_to(cr, x - 2.3, base);
    cairo_close_path(cr);
    art::set(cr, art::colour::marking);
    cairo_fill(cr);
  }
}

void draw_face(cairo_t* cr) {
  art::plate(cr, 0, 0, kWidth, kHeight, 9);
  // Three corner screws; the knob takes the fourth corner.
  art::screw(cr, 9, 9, 4, 40);
  art::screw(cr, kWidth - 9, 9, 4, 110);
  art::screw(cr, 9, kHeight - 9, 4, 70);

  art::bezel(cr, kCx, kCy, kRingOuter, kWindowRadius);
  disc(cr, kCx, kCy, kWindowRadius, kWindow);

  // Index marks every 45 degrees on the ring, the lubber mark at the top.
  for (int k = 1; k < 8; ++k)
    art::radial_tick(cr, kCx, kCy, -90 + 45 * k, kWindowRadius + 1, kRingOuter - 1.5, 1.6);
  // The lubber mark is not lit at night: pure white and broad, it reads dimmed.
  cairo_move_to(cr, kCx, kCy - kCardRadius - 0.5);
  cairo_line_to(cr, kCx + 4.5, kCy - kRingOuter + 0.5);
  cairo_line_to(cr, kCx - 4.5, kCy - kRingOuter + 0.5);
  cairo_close_path(cr);
  art::set(cr, art::rgb8(255, 255, 255));
  cairo_fill(cr);

  knob(cr);
}

// ---- Card ---------------------------------------------------------------------------------

// Text along the radius, its top towards the rim, centred at `radius` on the card direction
// `bearing` (degrees clockwise from north).
void card_text(cairo_t* cr, double bearing, double radius, const std::string& s, double size,
               art::Font font) {
  cairo_save(cr);
  cairo_translate(cr, kCardCx, kCardCy);
  cairo_rotate(cr, bearing * kDeg);
  art::text(cr, 0, -radius, s, size, font);
  cairo_restore(cr);
}

void draw_card(cairo_t* cr) {
  disc(cr, kCardCx, kCardCy, kCardRadius, kCardGround);
  cairo_arc(cr, kCardCx, kCardCy, kCardRadius - 0.5, 0, kFull);
  art::set(cr, art::rgb8(70, 72, 76));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  for (int b = 0; b < 360; b += 5) {
    const double dir = b - 90.0;  // screen direction of the card bearing
    if (b % 30 == 0)
      art::radial_tick(cr, kCardCx, kCardCy, dir, kCardRadius - 9, kCardRadius - 1, 1.8);
    else if (b % 10 == 0)
      art::radial_tick(cr, kCardCx, kCardCy, dir, kCardRadius - 7, kCardRadius - 1, 1.4);
    else
      art::radial_tick(cr, kCardCx, kCardCy, dir, kCardRadius - 4, kCardRadius - 1, 1);
  }
  static constexpr const char* kCardinal[] = {"N", "E", "S", "W"};
  for (int b = 0; b < 360; b += 30) {
    if (b % 90 == 0)
      card_text(cr, b, 37.5, kCardinal[b / 90], 13, art::Font::SansBold);
    else
      card_text(cr, b, 38, std::to_string(b / 10), 11, art::Font::CondensedBold);
  }
}

// The mask: the card shows through a near-black disc, and nowhere else.
void draw_card_mask(cairo_t* cr) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  disc(cr, kMaskCentre.x + 0.5, kMaskCentre.y + 0.5, kMaskDiameter / 2.0, art::colour::key_show);
}

// ---- Needles ------------------------------------------------------------------------------

// The hub cap over the pivot that both pointers share: a domed dark disc, lit from the top left.
// Each pointer carries it, so whichever lies on top caps the pivot.
void hub_cap(cairo_t* cr, double px, double py) {
  constexpr double r = 5.5;
  cairo_pattern_t* p = cairo_pattern_create_radial(px - r / 3, py - r / 3, 0.3, px, py, r);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.62, 0.63, 0.65);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.12, 0.12, 0.13);
  cairo_arc(cr, px, py, r, 0, kFull);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// The single bar: a narrow amber bar with an arrowhead, and the hub cap. Its edge is stroked in
// its own colour, which carries the fine tip out to the mark; a dark outline there would show
// as a black fringe where the pointer crosses the card's white marks.
void draw_single_bar(cairo_t* cr) {
  const double px = kSingleBar.pivot.x + 0.5, py = kSingleBar.pivot.y + 0.5;
  const double tip = kSingleBar.width - 0.5, head = tip - 10, tail = px - kTailReach;
  cairo_move_to(cr, tail, py - 1.3);
  cairo_line_to(cr, head, py - 1.3);
  cairo_line_to(cr, head, py - 2.5);
  cairo_line_to(cr, tip, py);
  cairo_line_to(cr, head, py + 2.5);
  cairo_line_to(cr, head, py + 1.3);
  cairo_line_to(cr, tail, py + 1.3);
  cairo_close_path(cr);
  art::set(cr, kSingleBarColour);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  hub_cap(cr, px, py);
}

// The double bar: two white bars from the hub that meet in a broad arrowhead at the tip, drawn
// as one shape with the gap between the bars cut out; behind the hub a single short bar that
// ends in a crossbar, so that at a glance the tail is nothing like the head. Like the single
// bar, stroked in its own colour.
void draw_double_bar(cairo_t* cr) {
  const double px = kDoubleBar.pivot.x + 0.5, py = kDoubleBar.pivot.y + 0.5;
  const double tip = kDoubleBar.width - 0.5, head = tip - 12, tail = px - kDoubleTailReach;
  const double outer = 4.1, inner = 2.3;  // the bars' edges either side of the axis
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_move_to(cr, px, py - outer);
  cairo_line_to(cr, head, py - outer);
  cairo_line_to(cr, head, py - 5.8);
  cairo_line_to(cr, tip, py);
  cairo_line_to(cr, head, py + 5.8);
  cairo_line_to(cr, head, py + outer);
  cairo_line_to(cr, px, py + outer);
  cairo_close_path(cr);
  cairo_move_to(cr, px + 7, py - inner);
  cairo_line_to(cr, head, py - inner);
  cairo_line_to(cr, head + 3, py);
  cairo_line_to(cr, head, py + inner);
  cairo_line_to(cr, px + 7, py + inner);
  cairo_close_path(cr);
  art::set(cr, art::colour::marking);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

  cairo_rectangle(cr, tail, py - 1.4, px - tail, 2.8);
  cairo_rectangle(cr, tail, py - 5.5, 3, 11);
  cairo_fill(cr);
  hub_cap(cr, px, py);
}

// The marker: a magenta triangle at the outer end, its tip towards the pivot, hard-edged so that
// every pixel of it is exactly the marker colour.
void draw_marker(cairo_t* cr) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const double py = kMarker.pivot.y + 0.5;
  cairo_move_to(cr, kMarkerTriangleX, py);
  cairo_line_to(cr, kMarker.width, py - 3.6);
  cairo_line_to(cr, kMarker.width, py + 3.6);
  cairo_close_path(cr);
  art::set(cr, art::rgb8(255, 0, 255));
  cairo_fill(cr);
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kWidth, .height = kHeight, .draw = draw_face},
    {.id = kCardId, .name = "card", .width = kWidth, .height = kHeight, .draw = draw_card},
    {.id = kCardMaskId,
     .name = "card_mask",
     .width = kWidth,
     .height = kHeight,
     .draw = draw_card_mask},
    {.id = kSingleBarId,
     .name = "single_bar",
     .width = kSingleBar.width,
     .height = kSingleBar.height,
     .draw = draw_single_bar},
    {.id = kDoubleBarId,
     .name = "double_bar",
     .width = kDoubleBar.width,
     .height = kDoubleBar.height,
     .draw = draw_double_bar},
    {.id = kMarkerId,
     .name = "marker",
     .width = kMarker.width,
     .height = kMarker.height,
     .draw = draw_marker},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
