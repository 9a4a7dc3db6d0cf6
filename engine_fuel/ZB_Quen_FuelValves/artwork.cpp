// Artwork of the engine fuel valve strip: a dark bar with a light rail along its top edge, a
// bracket at each end and a socket under each handle, a legend strip below with the engine
// numbers and the handle positions, and the handle in its two pictures. The sockets are
// centred on the handles' frames from fuel_valves.h.
#include "artwork/artwork.h"

#include <numbers>
#include <string>
#include <tuple>
#include <utility>

#include "engine_fuel/ZB_Quen_FuelValves/fuel_valves.h"

using namespace fuel_valves;

namespace {

// The bar, and the centre of every handle's frame, in cairo coordinates (pixel edges).
constexpr double kBarLeft = 42, kBarRight = 270, kBarTop = 15, kBarBottom = 51;
constexpr double kRailHeight = 5;
// The legend strip, under the bar and the handles pulled out.
constexpr double kLegendTop = 55, kLegendBottom = 78, kLegendLeft = 50, kLegendRight = 262;
constexpr double kLegendY = (kLegendTop + kLegendBottom) / 2 + 1;
constexpr double kFrameCentreX = kHandleWidth / 2.0, kFrameCentreY = kHandleHeight / 2.0;
constexpr double kSocketY = kHandleY + kFrameCentreY;
constexpr double socket_x(int valve) { return kValves[valve].x + kFrameCentreX; }

// Handle sizes: pulled out (picture 0) and pushed home (picture 1), the same handle smaller.
constexpr double kOutWidth = 28, kOutHeight = 49, kHomeWidth = 24, kHomeHeight = 39;

// Every click area lies on its handle in either picture, and the bar stays inside the face.
constexpr bool areas_on_handles() {
  for (const Valve& v : kValves) {
    const double cx = v.x + kFrameCentreX, cy = kSocketY;
    const gauge::Box& a = v.area;
    if (a.x < cx - kOutWidth / 2 || a.x + a.width > cx + kOutWidth / 2) return false;
    if (a.y < cy - kOutHeight / 2 || a.y + a.height > cy + kOutHeight / 2) return false;
  }
  return true;
}
static_assert(areas_on_handles());
static_assert(kBarLeft > 0 && kBarRight < kFaceWidth && kBarBottom < kFaceHeight);
static_assert(kBarLeft < kValves[0].x && kBarRight > kValves[3].x + kHandleWidth);
static_assert(kLegendBottom < kFaceHeight && kLegendTop > kSocketY + 17);

constexpr art::Colour kBar = art::rgb8(40, 42, 45);
// The two states' colours, on the handles (lit at night) and, lighter, in the legend (dimmed).
constexpr art::Colour kOpenColour = art::colour::green, kShutColour = art::colour::amber;
constexpr art::Colour kBracket = art::rgb8(92, 95, 100);

void bracket(cairo_t* cr, double x, double w) {
  art::plate(cr, x, kBarTop - 8, w, kBarBottom - kBarTop + 16, 3, kBracket);
  for (double y : {kBarTop - 2.5, kBarBottom + 2.5}) art::screw(cr, x + w / 2, y, 3.2, 60);
}

void socket(cairo_t* cr, double cx, double cy) {
  // A round collar proud of the bar, lit from above, with the dark bore the handle runs in.
  constexpr double outer = 17, inner = 12.5;
  cairo_pattern_t* ring = cairo_pattern_create_linear(0, cy - outer, 0, cy + outer);
  cairo_pattern_add_color_stop_rgb(ring, 0, 0.68, 0.69, 0.71);
  cairo_pattern_add_color_stop_rgb(ring, 0.5, 0.40, 0.41, 0.43);
  cairo_pattern_add_color_stop_rgb(ring, 1, 0.16, 0.16, 0.17);
  cairo_arc(cr, cx, cy, outer, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, ring);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
  cairo_arc(cr, cx, cy, outer - 0.5, 0, 2 * std::numbers::pi);
  art::set(cr, art::colour::panel_dark);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_pattern_t* bore = cairo_pattern_create_linear(0, cy - inner, 0, cy + inner);
  cairo_pattern_add_color_stop_rgb(bore, 0, 0.02, 0.02, 0.02);
  cairo_pattern_add_color_stop_rgb(bore, 1, 0.16, 0.16, 0.17);
  cairo_arc(cr, cx, cy, inner, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, bore);
  cairo_fill(cr);
  cairo_pattern_destroy(bore);
}

// The legend strip: each handle's engine number under its socket (engines 1 to 4 from the
// left, as the click areas send their events), and at the ends what the two handle positions
// mean: pushed in the valve is open, pulled out it is shut.
void legend(cairo_t* cr) {
  art::plate(cr, kLegendLeft, kLegendTop, kLegendRight - kLegendLeft, kLegendBottom - kLegendTop, 3,
             kBar);
  for (int i = 0; i < 4; ++i)
    art::text(cr, socket_x(i), kLegendY + 0.5, std::to_string(i + 1), 13, art::Font::SansBold);
  constexpr double size = 8.5, gap = 5;
  for (auto [x, upper, lower, c] :
       {std::tuple{kLegendLeft + 16, "PUSH", "OPEN", art::colour::luminous_green},
        std::tuple{kLegendRight - 16, "PULL", "SHUT", art::colour::luminous_amber}}) {
    art::text(cr, x, kLegendY - gap, upper, size, art::Font::CondensedBold);
    art::text(cr, x, kLegendY + gap, lower, size, art::Font::CondensedBold, art::Align::Centre, c);
  }
}

void draw_face(cairo_t* cr) {
  bracket(cr, kBarLeft - 12, 18);
  bracket(cr, kBarRight - 6, 18);
  art::plate(cr, kBarLeft, kBarTop, kBarRight - kBarLeft, kBarBottom - kBarTop, 3, kBar);

  // The rail: a polished strip along the top edge, lit from above.
  cairo_pattern_t* rail = cairo_pattern_create_linear(0, kBarTop, 0, kBarTop + kRailHeight);
  cairo_pattern_add_color_stop_rgb(rail, 0.0, 0.92, 0.92, 0.90);
  cairo_pattern_add_color_stop_rgb(rail, 0.5, 0.74, 0.75, 0.76);
  cairo_pattern_add_color_stop_rgb(rail, 1.0, 0.42, 0.43, 0.45);
  cairo_rectangle(cr, kBarLeft + 1, kBarTop, kBarRight - kBarLeft - 2, kRailHeight);
  cairo_set_source(cr, rail);
  cairo_fill(cr);
  cairo_pattern_destroy(rail);
  art::line(cr, kBarLeft + 1, kBarTop + kRailHeight + 0.5, kBarRight - 1,
            kBarTop + kRailHeight + 0.5, 1, art::colour::panel_dark);

  for (int i = 0; i < 4; ++i) socket(cr, socket_x(i), kSocketY);
  legend(cr);
}

// A grey handle, rounded at both ends, centred in its frame: round in section (lit from the
// left), with grip grooves above and below a coloured band across its middle that tells the
// valve's state at a glance, in the legend's colours, and a dark outline.
void handle(cairo_t* cr, double w, double h, art::Colour band) {
  const double x = kFrameCentreX - w / 2, y = kFrameCentreY - h / 2, r = w / 2 - 1;
  cairo_pattern_t* body = cairo_pattern_create_linear(x, 0, x + w, 0);
  cairo_pattern_add_color_stop_rgb(body, 0.0, 0.38, 0.39, 0.40);
  cairo_pattern_add_color_stop_rgb(body, 0.28, 0.80, 0.80, 0.80);
  cairo_pattern_add_color_stop_rgb(body, 0.55, 0.64, 0.65, 0.66);
  cairo_pattern_add_color_stop_rgb(body, 1.0, 0.30, 0.31, 0.32);
  art::rounded_rect(cr, x, y, w, h, r);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  // Light falls on the top end, the bottom end turns away into shadow.
  cairo_pattern_t* ends = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(ends, 0.0, 1, 1, 1, 0.30);
  cairo_pattern_add_color_stop_rgba(ends, 0.2, 1, 1, 1, 0);
  cairo_pattern_add_color_stop_rgba(ends, 0.8, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(ends, 1.0, 0, 0, 0, 0.40);
  cairo_set_source(cr, ends);
  cairo_fill(cr);
  cairo_pattern_destroy(ends);

  for (int k : {-3, -2, 2, 3}) {
    const double gy = kFrameCentreY + k * h / 14;
    art::line(cr, x + 4, gy, x + w - 4, gy, 1.2, art::rgb8(70, 72, 75));
    art::line(cr, x + 4, gy + 1.1, x + w - 4, gy + 1.1, 0.8, art::rgb8(190, 191, 192));
  }
  // The band, round in section like the body.
  const double bh = h / 5, by = kFrameCentreY - bh / 2;
  cairo_pattern_t* paint = cairo_pattern_create_linear(x, 0, x + w, 0);
  for (auto [at, f] : {std::pair{0.0, 0.55}, {0.3, 1.15}, {0.6, 1.0}, {1.0, 0.5}}) {
    const art::Colour c = art::shade(band, f);
    cairo_pattern_add_color_stop_rgb(paint, at, c.r, c.g, c.b);
  }
  cairo_rectangle(cr, x + 1, by, w - 2, bh);
  cairo_set_source(cr, paint);
  cairo_fill(cr);
  cairo_pattern_destroy(paint);
  art::rounded_rect(cr, x + 0.5, y + 0.5, w - 1, h - 1, r - 0.5);
  art::set(cr, art::rgb8(34, 35, 37));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Picture 1 is picture 0 drawn smaller about the frame's centre, its band green.
void draw_handle_out(cairo_t* cr) { handle(cr, kOutWidth, kOutHeight, kShutColour); }
void draw_handle_home(cairo_t* cr) {
  cairo_translate(cr, kFrameCentreX, kFrameCentreY);
  cairo_scale(cr, kHomeWidth / kOutWidth, kHomeHeight / kOutHeight);
  cairo_translate(cr, -kFrameCentreX, -kFrameCentreY);
  handle(cr, kOutWidth, kOutHeight, kOpenColour);
}

#define HANDLE_PICTURES(valve, n)                                                          \
  {.id = kValves[valve].bitmap_id,                                                         \
   .name = "valve" #n "_closed",                                                           \
   .width = kHandleWidth,                                                                  \
   .height = kHandleHeight,                                                                \
   .draw = draw_handle_out},                                                               \
  {                                                                                        \
    .id = kValves[valve].bitmap_id + 1, .name = "valve" #n "_open", .width = kHandleWidth, \
    .height = kHandleHeight, .draw = draw_handle_home                                      \
  }

constexpr art::Bitmap kBitmaps[] = {
    {.id = kFaceId, .name = "face", .width = kFaceWidth, .height = kFaceHeight, .draw = draw_face},
    HANDLE_PICTURES(0, 1),
    HANDLE_PICTURES(1, 2),
    HANDLE_PICTURES(2, 3),
    HANDLE_PICTURES(3, 4),
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
