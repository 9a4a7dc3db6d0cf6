// Artwork of the autopilot control panel: the round face with its engraved labels and the
// master switch socket, the master switch in its two positions, the master lamp dark and lit,
// and the mode push-button dark and lit. Labels, socket and pictures are placed from the
// geometry in autopilot.h, so every label sits over its button and the switch turns in its
// socket.
#include "artwork/artwork.h"

#include <cmath>
#include <numbers>

#include "autopilot/ZB_Quen_APv2/autopilot.h"

using namespace autopilot;

namespace {

constexpr double kPi = std::numbers::pi;

// ---- Mode button ------------------------------------------------------------------------
// Inside its 30 x 31 picture the button is a 22 x 22 square: a grey cap in a dark cut-out,
// with a square annunciator window in the middle of the cap.
constexpr int kCutX = 4, kCutY = 3, kCutSize = 22;
constexpr double kButtonCx = kCutX + kCutSize / 2.0, kButtonCy = kCutY + kCutSize / 2.0;
constexpr double kWindowHalf = 5;

// Every click area lies on its visible button; the picture holds the whole button.
constexpr bool boxes_on_buttons() {
  for (const Control& c : kButtons) {
    const int x0 = c.box.x - c.position.x, y0 = c.box.y - c.position.y;
    if (x0 < kCutX || y0 < kCutY || x0 + c.box.width > kCutX + kCutSize ||
        y0 + c.box.height > kCutY + kCutSize)
      return false;
  }
  return true;
}
static_assert(boxes_on_buttons());
static_assert(kCutX + kCutSize + 1 <= kButtonWidth && kCutY + kCutSize + 1 <= kButtonHeight);

constexpr art::Colour kCap = art::rgb8(124, 126, 130);
constexpr art::Colour kLensDark = art::rgb8(30, 44, 34);
constexpr art::Colour kLensLit = art::rgb8(70, 235, 95);

// A square lens in the cap: unlit it is dark glass, lit it glows green with a hot centre and a
// little light spilling onto the cap around it.
void window(cairo_t* cr, double cx, double cy, double half, bool lit) {
  const double x = cx - half, y = cy - half, s = 2 * half;
  if (lit) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, half, cx, cy, half + 3.5);
    cairo_pattern_add_color_stop_rgba(glow, 0, kLensLit.r, kLensLit.g, kLensLit.b, 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 1, kLensLit.r, kLensLit.g, kLensLit.b, 0);
    cairo_rectangle(cr, x - 3.5, y - 3.5, s + 7, s + 7);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
  }
  art::rounded_rect(cr, x - 1, y - 1, s + 2, s + 2, 1.5);
  art::set(cr, art::colour::slot);
  cairo_fill(cr);
  if (lit) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, half * 1.45);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.82, 1.0, 0.84);
    cairo_pattern_add_color_stop_rgb(p, 0.45, kLensLit.r, kLensLit.g, kLensLit.b);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.12, 0.62, 0.22);
    cairo_rectangle(cr, x, y, s, s);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  } else {
    cairo_rectangle(cr, x, y, s, s);
    art::set(cr, kLensDark);
    cairo_fill(cr);
  }
  // Glass: a faint reflection across the upper left corner.
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + s * 0.7, y);
  cairo_line_to(cr, x, y + s * 0.7);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.18 : 0.10);
  cairo_fill(cr);
}

template <bool Lit>
void draw_button(cairo_t* cr) {
  art::rounded_rect(cr, kCutX, kCutY, kCutSize, kCutSize, 3);
  art::set(cr, art::colour::slot);
  cairo_fill(cr);
  art::plate(cr, kCutX + 1.5, kCutY + 1.5, kCutSize - 3, kCutSize - 3, 2.5, kCap);
  window(cr, kButtonCx, kButtonCy, kWindowHalf, Lit);
}

// ---- Master switch ----------------------------------------------------------------------
// The switch's pivot, inside its picture, is the socket's centre on the face.
constexpr double kPivotX = kSocket.x - kMaster.position.x + 0.5,
                 kPivotY = kSocket.y - kMaster.position.y + 0.5;
constexpr double kSocketRadius = 10;
constexpr double kLeverReach = 19;  // pivot to the centre of the handle's rounded end
constexpr double kLeverEnd = 4.2, kLeverRoot = 2.8;
constexpr double kBossRadius = 6.5;

// The click area holds the whole socket and the upright handle.
static_assert(kMaster.box.y < kSocket.y - kLeverReach - kLeverEnd);
static_assert(kSocket.y + kSocketRadius < kMaster.box.y + kMaster.box.height);
static_assert(kMaster.box.x < kSocket.x - kSocketRadius &&
              kSocket.x + kSocketRadius < kMaster.box.x + kMaster.box.width);

// The handle, drawn along +x from the pivot and turned to `angle` (screen direction, radians):
// a tapered metal bat with a rounded end, lit from the top left whichever way it points.
void lever(cairo_t* cr, double angle) {
  cairo_save(cr);
  cairo_translate(cr, kPivotX, kPivotY);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, 0, -kLeverRoot);
  cairo_line_to(cr, kLeverReach, -kLeverEnd);
  cairo_arc(cr, kLeverReach, 0, kLeverEnd, -kPi / 2, kPi / 2);
  cairo_line_to(cr, 0, kLeverRoot);
  cairo_close_path(cr);
  cairo_restore(cr);
  const double ux = std::cos(angle), uy = std::sin(angle);
  // Across the bat: the side towards the top left is lit.
  const double nx = uy, ny = -ux;  // the bat's left-hand side, seen along it
  const double side = (nx + ny) > 0 ? -1 : 1;
  cairo_pattern_t* p =
      cairo_pattern_create_linear(kPivotX + side * nx * kLeverEnd, kPivotY + side * ny * kLeverEnd,
                                  kPivotX - side * nx * kLeverEnd, kPivotY - side * ny * kLeverEnd);
  cairo_pattern_add_color_stop_rgb(p, 0.0, 0.97, 0.97, 0.95);
  cairo_pattern_add_color_stop_rgb(p, 0.45, 0.80, 0.80, 0.79);
  cairo_pattern_add_color_stop_rgb(p, 1.0, 0.42, 0.42, 0.43);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  art::set(cr, art::rgb8(40, 40, 42));
  cairo_set_line_width(cr, 0.9);
  cairo_stroke(cr);
  // A groove along the bat shows where it points.
  art::line(cr, kPivotX + ux * (kBossRadius + 1.5), kPivotY + uy * (kBossRadius + 1.5),
            kPivotX + ux * (kLeverReach + 1.5), kPivotY + uy * (kLeverReach + 1.5), 1.2,
            art::rgb8(70, 72, 76));

  // Boss: a round chrome nut over the pivot with a dark centre.
  cairo_pattern_t* boss =
      cairo_pattern_create_radial(kPivotX - 2, kPivotY - 2.5, 0.5, kPivotX, kPivotY, kBossRadius);
  cairo_pattern_add_color_stop_rgb(boss, 0, 0.92, 0.92, 0.93);
  cairo_pattern_add_color_stop_rgb(boss, 0.6, 0.55, 0.56, 0.58);
  cairo_pattern_add_color_stop_rgb(boss, 1, 0.22, 0.22, 0.24);
  cairo_arc(cr, kPivotX, kPivotY, kBossRadius, 0, 2 * kPi);
  cairo_set_source(cr, boss);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(boss);
  art::set(cr, art::rgb8(30, 30, 32));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  cairo_arc(cr, kPivotX, kPivotY, 2, 0, 2 * kPi);
  art::set(cr, art::rgb8(36, 37, 40));
  cairo_fill(cr);
}

void draw_switch_off(cairo_t* cr) { lever(cr, 0); }        // towards OFF, on the right
void draw_switch_on(cairo_t* cr) { lever(cr, -kPi / 2); }  // upright, towards ON

// ---- Master lamp ------------------------------------------------------------------------
constexpr double kLampC = kLampSize / 2.0;

template <bool Lit>
void draw_lamp(cairo_t* cr) {
  // Knurled bezel ring.
  cairo_pattern_t* ring = cairo_pattern_create_linear(0, kLampC - 9, 0, kLampC + 9);
  cairo_pattern_add_color_stop_rgb(ring, 0, 0.78, 0.78, 0.80);
  cairo_pattern_add_color_stop_rgb(ring, 0.5, 0.42, 0.43, 0.45);
  cairo_pattern_add_color_stop_rgb(ring, 1, 0.16, 0.16, 0.17);
  cairo_arc(cr, kLampC, kLampC, 9, 0, 2 * kPi);
  cairo_set_source(cr, ring);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
  for (int k = 0; k < 24; ++k) {
    const double a = k * 2 * kPi / 24;
    cairo_move_to(cr, kLampC + std::cos(a) * 7.6, kLampC + std::sin(a) * 7.6);
    cairo_line_to(cr, kLampC + std::cos(a) * 9, kLampC + std::sin(a) * 9);
  }
  cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.5);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
  cairo_arc(cr, kLampC, kLampC, 6.6, 0, 2 * kPi);
  art::set(cr, art::colour::slot);
  cairo_fill(cr);

  // Lens: a green dome, lit from inside or only catching the cockpit light.
  cairo_pattern_t* lens =
      cairo_pattern_create_radial(kLampC - 1.5, kLampC - 1.5, 0.3, kLampC, kLampC, 6);
  if (Lit) {
    cairo_pattern_add_color_stop_rgb(lens, 0, 0.88, 1.0, 0.88);
    cairo_pattern_add_color_stop_rgb(lens, 0.4, 0.35, 0.95, 0.45);
    cairo_pattern_add_color_stop_rgb(lens, 1, 0.10, 0.60, 0.20);
  } else {
    cairo_pattern_add_color_stop_rgb(lens, 0, 0.30, 0.42, 0.32);
    cairo_pattern_add_color_stop_rgb(lens, 0.5, 0.10, 0.24, 0.13);
    cairo_pattern_add_color_stop_rgb(lens, 1, 0.04, 0.11, 0.06);
  }
  cairo_arc(cr, kLampC, kLampC, 5.8, 0, 2 * kPi);
  cairo_set_source(cr, lens);
  cairo_fill(cr);
  cairo_pattern_destroy(lens);
  // Specular highlight on the dome.
  cairo_arc(cr, kLampC - 2, kLampC - 2.2, 1.4, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 1, 1, 1, Lit ? 0.7 : 0.45);
  cairo_fill(cr);
}

// ---- Face -------------------------------------------------------------------------------
constexpr double kFaceC = kFaceSize / 2.0;
constexpr double kFaceRadius = kFaceC - 2.5;  // clear of the bitmap's edges, its rim whole
constexpr double kLabelSize = 9;
constexpr double kLabelGap = 4;  // from a label's centre line to the top of its pictures
constexpr art::Colour kPlate = art::rgb8(70, 72, 76);  // a shade lighter than the panel

void draw_face(cairo_t* cr) {
  art::plate(cr, kFaceC - kFaceRadius, kFaceC - kFaceRadius, 2 * kFaceRadius, 2 * kFaceRadius,
             kFaceRadius, kPlate);
  // An engraved ring just inside the rim.
  cairo_arc(cr, kFaceC, kFaceC, kFaceRadius - 7, 0, 2 * kPi);
  art::set(cr, art::colour::panel_dark);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_arc(cr, kFaceC + 0.7, kFaceC + 0.7, kFaceRadius - 7, 0, 2 * kPi);
  art::set(cr, art::rgb8(92, 94, 98), 0.7);
  cairo_stroke(cr);

  for (double a : {45.0, 135.0, 225.0, 315.0}) {
    const double r = kFaceRadius - 11, t = a * kPi / 180;
    art::screw(cr, kFaceC + r * std::cos(t), kFaceC + r * std::sin(t), 4.5, a + 30);
  }

  for (const Control& c : kButtons)
    art::text(cr, c.position.x + kButtonCx, c.position.y - kLabelGap, c.label, kLabelSize);

  // Master switch socket with its two positions.
  const double sx = kSocket.x + 0.5, sy = kSocket.y + 0.5;
  art::bezel(cr, sx, sy, kSocketRadius + 2.5, kSocketRadius);
  art::recess(cr, sx - kSocketRadius, sy - kSocketRadius, 2 * kSocketRadius, 2 * kSocketRadius,
              kSocketRadius, art::colour::slot);
  art::text(cr, sx, sy - kLeverReach - kLeverEnd - 6, "ON", 8);
  art::text(cr, sx + kLeverReach + kLeverEnd + 4, sy, "OFF", 8, art::Font::CondensedBold,
            art::Align::Left);

  // Name placard.
  constexpr double pw = 78, ph = 17, px = kFaceC - pw / 2, py = 161;
  art::rounded_rect(cr, px, py, pw, ph, 3);
  art::set(cr, art::colour::bezel);
  cairo_fill(cr);
  art::rounded_rect(cr, px + 0.5, py + 0.5, pw - 1, ph - 1, 2.5);
  art::set(cr, art::rgb8(110, 112, 116));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  art::text(cr, kFaceC, py + ph / 2, "AUTOPILOT", 10, art::Font::SansBold);
}

// The eight buttons share their two pictures; each pair carries its button's ids.
constexpr art::Bitmap button(const Control& c, bool lit, const char* name) {
  return {.id = c.bitmap_id + (lit ? 1 : 0),
          .name = name,
          .width = kButtonWidth,
          .height = kButtonHeight,
          .draw = lit ? draw_button<true> : draw_button<false>};
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kFaceSize, .height = kFaceSize, .draw = draw_face},
    {.id = kMaster.bitmap_id,
     .name = "switch_off",
     .width = kSwitchWidth,
     .height = kSwitchHeight,
     .draw = draw_switch_off},
    {.id = kMaster.bitmap_id + 1,
     .name = "switch_on",
     .width = kSwitchWidth,
     .height = kSwitchHeight,
     .draw = draw_switch_on},
    {.id = kLampId,
     .name = "lamp",
     .width = kLampSize,
     .height = kLampSize,
     .draw = draw_lamp<false>},
    {.id = kLampId + 1,
     .name = "lamp_lit",
     .width = kLampSize,
     .height = kLampSize,
     .draw = draw_lamp<true>},
    button(kHdg, false, "hdg"),
    button(kHdg, true, "hdg_lit"),
    button(kAlt, false, "alt"),
    button(kAlt, true, "alt_lit"),
    button(kSpd, false, "spd"),
    button(kSpd, true, "spd_lit"),
    button(kMach, false, "mach"),
    button(kMach, true, "mach_lit"),
    button(kNav, false, "nav"),
    button(kNav, true, "nav_lit"),
    button(kAppr, false, "appr"),
    button(kAppr, true, "appr_lit"),
    button(kBc, false, "bc"),
    button(kBc, true, "bc_lit"),
    button(kGps, false, "gps"),
    button(kGps, true, "gps_lit"),
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
