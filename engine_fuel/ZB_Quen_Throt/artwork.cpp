// Artwork of the throttle quadrant: the housing with its four slots and the four lever handles.
// Slots, scales and handles are placed from the geometry in throttle.h, so that every handle's
// shaft runs in its slot and its knob, whose middle is the index, reads the throttle setting off
// the scale.
#include "artwork/artwork.h"

#include <string>
#include <utility>

#include "engine_fuel/ZB_Quen_Throt/throttle.h"

using namespace throttle;

namespace {

constexpr double kThrottleMax = gauge::kFullTravel;

// Handle bitmap: the knob, centred on the index row that reads the scale, and below it the shaft
// down the centre column; transparent above the knob.
constexpr double kShaftCentre = kLeverWidth / 2 + 0.5;  // middle of pixel column 21
constexpr double kShaftHalf = 3.5;
constexpr int kIndexRow = 100;  // handle row of the index that points at the scale
constexpr double kKnobHalf = 15, kKnobTop = kIndexRow - 17, kKnobBottom = kIndexRow + 18;
static_assert(kKnobBottom < kLeverHeight - 4);

// Housing: the slots run under the handles' centre columns.
constexpr double slot_centre(int lever) { return kLevers[lever].x + kShaftCentre; }
constexpr double kSlotHalf = 5.5;
constexpr int kSlotTop = 158, kSlotBottom = 364;
// Row of the scale mark for a throttle setting: where the index collar stands at that setting.
constexpr double scale_row(double value) {
  return kLeverRestY + kIndexRow - value * kLeverTravel / kThrottleMax;
}

// The knob stays on the deck and the shaft's lower end inside the slot over the whole travel,
// and each drag area lies over its slot.
static_assert(kSlotTop - 15 < kLeverRestY - kLeverTravel + kKnobTop);
static_assert(kSlotTop < kLeverRestY - kLeverTravel + kLeverHeight);
static_assert(kSlotBottom > kLeverRestY + kLeverHeight + 10);
static_assert(kSlotTop > kHousingTop);
constexpr bool areas_over_slots() {
  for (int i = 0; i < 4; ++i) {
    const Lever& l = kLevers[i];
    if (slot_centre(i) < l.area.x || slot_centre(i) > l.area.x + l.area.width) return false;
  }
  return true;
}
static_assert(areas_over_slots());

constexpr art::Colour kDeck = art::rgb8(62, 64, 68);

void scale(cairo_t* cr) {
  for (int k = 0; k <= 10; ++k) {
    const bool major = k % 5 == 0;
    const double y = scale_row(kThrottleMax * k / 10) + 0.5, width = major ? 3 : 1;
    const double length = major ? 9 : 5;
    for (int i = 0; i < 4; ++i) {
      const double left = slot_centre(i) - kSlotHalf - 2, right = slot_centre(i) + kSlotHalf + 2;
      art::line(cr, left - length, y, left, y, width);
      art::line(cr, right, y, right + length, y, width);
    }
  }
  const double full = scale_row(kThrottleMax) + 0.5, idle = scale_row(0) + 0.5;
  const double outer_left = slot_centre(0) - kSlotHalf - 14,
               outer_right = slot_centre(3) + kSlotHalf + 14;
  for (auto [x, align] :
       {std::pair{outer_left, art::Align::Right}, {outer_right, art::Align::Left}}) {
    art::text(cr, x, full, "FULL", 10, art::Font::CondensedBold, align);
    art::text(cr, x, scale_row(kThrottleMax / 2) + 0.5, "50", 9, art::Font::CondensedBold, align);
    art::text(cr, x, idle, "IDLE", 10, art::Font::CondensedBold, align);
  }
}

void slot(cairo_t* cr, int lever) {
  const double x = slot_centre(lever) - kSlotHalf, h = kSlotBottom - kSlotTop;
  art::recess(cr, x, kSlotTop, 2 * kSlotHalf, h, kSlotHalf, art::colour::slot);
  // The brush seal: two rows of bristles meeting in the middle of the slot.
  art::line(cr, slot_centre(lever), kSlotTop + 4, slot_centre(lever), kSlotBottom - 4, 1,
            art::rgb8(3, 3, 4));
}

void draw_housing(cairo_t* cr) {
  constexpr double x0 = 6, x1 = kHousingWidth - 6, y0 = kHousingTop, y1 = kHousingHeight - 4;
  art::plate(cr, x0, y0, x1 - x0, y1 - y0, 16);
  art::plate(cr, 18, y0 + 12, kHousingWidth - 36, 390 - (y0 + 12), 8, kDeck);
  for (int i = 0; i < 4; ++i) slot(cr, i);
  scale(cr);
  for (int i = 0; i < 4; ++i)
    art::text(cr, slot_centre(i), kSlotBottom + 19, std::to_string(i + 1), 13);
  for (double x : {30.0, kHousingWidth - 30.0})
    for (double y : {y0 + 24, 378.0}) art::screw(cr, x, y, 4.5, x < 100 ? 30 : 120);

  // Name placard on the aft face.
  constexpr double px = 96, pw = kHousingWidth - 2 * 96 - 1, py = 400, ph = 22;
  art::rounded_rect(cr, px, py, pw, ph, 3);
  art::set(cr, art::colour::bezel);
  cairo_fill(cr);
  art::rounded_rect(cr, px + 0.5, py + 0.5, pw - 1, ph - 1, 2.5);
  art::set(cr, art::rgb8(110, 112, 116));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  art::text(cr, px + pw / 2, py + ph / 2, "THROTTLE", 12, art::Font::SansBold);
  for (double x : {px - 12, px + pw + 12}) art::screw(cr, x, py + ph / 2, 4, 90);
}

template <int Engine>
void draw_lever(cairo_t* cr) {
  // Shaft: a polished rod, lit from the left, that leaves the knob downwards and sinks into the
  // dark of the slot at the bitmap's lower end.
  const double sx = kShaftCentre - kShaftHalf, sw = 2 * kShaftHalf;
  cairo_pattern_t* rod = cairo_pattern_create_linear(sx, 0, sx + sw, 0);
  cairo_pattern_add_color_stop_rgb(rod, 0.0, 0.33, 0.34, 0.35);
  cairo_pattern_add_color_stop_rgb(rod, 0.3, 0.86, 0.86, 0.87);
  cairo_pattern_add_color_stop_rgb(rod, 0.6, 0.64, 0.65, 0.66);
  cairo_pattern_add_color_stop_rgb(rod, 1.0, 0.25, 0.26, 0.27);
  cairo_rectangle(cr, sx, kKnobBottom - 4, sw, kLeverHeight - (kKnobBottom - 4));
  cairo_set_source(cr, rod);
  cairo_fill(cr);
  cairo_pattern_destroy(rod);
  const art::Colour dark = art::colour::slot;
  cairo_pattern_t* sink = cairo_pattern_create_linear(0, kKnobBottom, 0, kLeverHeight);
  cairo_pattern_add_color_stop_rgba(sink, 0, dark.r, dark.g, dark.b, 0);
  cairo_pattern_add_color_stop_rgba(sink, 1, dark.r, dark.g, dark.b, 1);
  cairo_rectangle(cr, sx, kKnobBottom, sw, kLeverHeight - kKnobBottom);
  cairo_set_source(cr, sink);
  cairo_fill(cr);
  cairo_pattern_destroy(sink);

  // Knob: a white block, round in section (lit from above), with darker rounded ends.
  constexpr double gx = kShaftCentre - kKnobHalf, gw = 2 * kKnobHalf, gy = kKnobTop,
                   gh = kKnobBottom - kKnobTop;
  cairo_pattern_t* bar = cairo_pattern_create_linear(0, gy, 0, gy + gh);
  cairo_pattern_add_color_stop_rgb(bar, 0.0, 0.80, 0.80, 0.78);
  cairo_pattern_add_color_stop_rgb(bar, 0.22, 0.99, 0.99, 0.97);
  cairo_pattern_add_color_stop_rgb(bar, 0.6, 0.88, 0.88, 0.86);
  cairo_pattern_add_color_stop_rgb(bar, 1.0, 0.52, 0.52, 0.51);
  art::rounded_rect(cr, gx, gy, gw, gh, 6);
  cairo_set_source(cr, bar);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(bar);
  cairo_pattern_t* ends = cairo_pattern_create_linear(gx, 0, gx + gw, 0);
  cairo_pattern_add_color_stop_rgba(ends, 0.0, 0, 0, 0, 0.35);
  cairo_pattern_add_color_stop_rgba(ends, 0.18, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(ends, 0.82, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(ends, 1.0, 0, 0, 0, 0.35);
  cairo_set_source(cr, ends);
  cairo_fill(cr);
  cairo_pattern_destroy(ends);
  art::rounded_rect(cr, gx + 0.5, gy + 0.5, gw - 1, gh - 1, 5.5);
  art::set(cr, art::rgb8(70, 70, 72));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  // The index: a dark line across the knob's middle on the index row, and a white pointer on
  // either side of the knob, at the scale's marks; the knob is where the lever reads.
  cairo_rectangle(cr, gx + 1, kIndexRow - 1, gw - 2, 3);
  art::set(cr, art::rgb8(40, 41, 44));
  cairo_fill(cr);
  for (int side : {-1, 1}) {
    const double base = kShaftCentre + side * (kKnobHalf - 0.5),
                 tip = kShaftCentre + side * (kShaftCentre - 0.5);
    cairo_move_to(cr, base, kIndexRow + 0.5 - 3);
    cairo_line_to(cr, tip, kIndexRow + 0.5);
    cairo_line_to(cr, base, kIndexRow + 0.5 + 3);
    cairo_close_path(cr);
    art::set(cr, art::colour::marking);
    cairo_fill(cr);
  }
  art::text(cr, kShaftCentre, (gy + kIndexRow - 1) / 2, std::to_string(Engine), 11,
            art::Font::CondensedBold, art::Align::Centre, art::rgb8(60, 62, 66));
}

constexpr art::Bitmap kBitmaps[] = {
    {.id = kHousingId,
     .name = "housing",
     .width = kHousingWidth,
     .height = kHousingHeight,
     .draw = draw_housing},
    {.id = kLevers[0].bitmap_id,
     .name = "lever1",
     .width = kLeverWidth,
     .height = kLeverHeight,
     .draw = draw_lever<1>},
    {.id = kLevers[1].bitmap_id,
     .name = "lever2",
     .width = kLeverWidth,
     .height = kLeverHeight,
     .draw = draw_lever<2>},
    {.id = kLevers[2].bitmap_id,
     .name = "lever3",
     .width = kLeverWidth,
     .height = kLeverHeight,
     .draw = draw_lever<3>},
    {.id = kLevers[3].bitmap_id,
     .name = "lever4",
     .width = kLeverWidth,
     .height = kLeverHeight,
     .draw = draw_lever<4>},
};

}  // namespace

constinit const std::span<const art::Bitmap> art::gauge_bitmaps{kBitmaps};
