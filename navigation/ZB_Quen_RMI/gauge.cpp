// ZB_Quen_RMI: the radio magnetic indicator. A compass card turned by the heading, two bearing
// pointers over it, a marker at the card's rim for the set direction, and a knob whose two
// halves step the set direction up and down while the button is held.
#include "framework/gauge.h"
#include "navigation/ZB_Quen_RMI/rmi.h"

using namespace gauge;
using namespace rmi;

// The marker's inputs, refreshed by the gauge at every PreUpdate in this order.
constinit ModuleVar rmi_marker_var{.token = kSetDirectionToken};
constinit ModuleVar rmi_heading_var{.token = kHeadingToken};

struct RefreshMarkerInputs {
  static void pre_update() {
    services()->lookup_var(&rmi_marker_var);
    services()->lookup_var(&rmi_heading_var);
  }
};

// The x87 keeps intermediates with more precision than a double; storing one rounds it to a
// double, so each step of a formula rounds as double arithmetic does.
inline double as_double(double x) {
  asm("" : "+m"(x));
  return x;
}

// fmod(x, 360) for a finite x, with the x87's FPREM, since modules link no C runtime. FPREM is
// exact, and a pass that leaves the reduction incomplete removes at least 32 binary orders of
// magnitude, so a double of any size takes at most 31 passes.
inline double remainder_360(double x) {
  double r;
  asm("1:\n\t"
      "fprem\n\t"
      "fnstsw %%ax\n\t"
      "sahf\n\t"
      "jp 1b"  // C2 (parity after sahf) is set while the reduction is incomplete
      : "=t"(r)
      : "0"(x), "u"(360.0)
      : "ax", "cc");
  return r;
}

// The set direction relative to the heading, clockwise from the top, in [0, 360): the card
// figure of the set direction lies that far round from the lubber mark. NaN stays NaN and an
// infinite input gives NaN.
static double GAUGE_CALL rmi_marker_cb(Needle* e) {
  set_bright(e);
  const double relative =
      as_double(as_double(360.0 + rmi_marker_var.value) - rmi_heading_var.value);
  if (!(relative - relative == 0)) return relative - relative;  // NaN or infinite
  double r = remainder_360(relative);
  if (r < 0) r = as_double(r + 360.0);
  // A remainder just below zero rounds up to a whole turn, and a negative input divisible by
  // 360 leaves -0: both are the top, 0.
  return r == 360.0 || r == 0 ? 0.0 : r;
}

constexpr MouseCallback rmi_knob_up_cb = send_on_click<kKnobUpEvent>;
constexpr MouseCallback rmi_knob_down_cb = send_on_click<kKnobDownEvent>;

constinit auto table_s = calibration(kTableS);
constinit auto table_d = calibration(kTableD);
constinit auto table_m = calibration(kTableM);

constinit Chain chain{
    background(kFaceId),
    // The card turns by the heading, in degrees; it never shifts.
    sprite(kCardId, {0, 0}, kCentre, {0, 0, standard_sprite_x_cb}, {0, 0, standard_sprite_y_cb},
           {kHeadingToken, 1.0, standard_sprite_rot_cb}),
    needle(kSingleBarId, kCentre, kSingleBar.pivot, kBearing1Token, table_s, standard_needle_cb),
    needle(kDoubleBarId, kCentre, kDoubleBar.pivot, kBearing2Token, table_d, standard_needle_cb),
    needle(kMarkerId, kCentre, kMarker.pivot, kSetDirectionToken, table_m, rmi_marker_cb),
};
constinit ElementHeader* root[] = {chain.first()};

constexpr uint32_t kClickAndRepeat = mouse_flags::kLeftClick | mouse_flags::kRepeat;
static_assert(kClickAndRepeat == 0x20200000);

constinit auto mouse_areas =
    mouse_list(tooltip_area("Radio Magnetic Indicator"),
               child_area(kKnobUpArea, cursor::kUpArrow, kClickAndRepeat, rmi_knob_up_cb),
               child_area(kKnobDownArea, cursor::kDownArrow, kClickAndRepeat, rmi_knob_down_cb));

constinit GaugeHeader gauge::gauge_header =
    header("ZB_Quen_RMI", root, mouse_areas, service<RefreshMarkerInputs>);
