// ZB_Quen_Att: the attitude indicator. The horizon card is a sprite that moves down with the
// pitch and turns with the bank, seen through its mask's window in the bezel.
#include "flight/ZB_Quen_Att/attitude.h"
#include "framework/gauge.h"

using namespace gauge;
using attitude::kLimit;

static double GAUGE_CALL horizon_pitch_cb(Sprite* e) {
  set_bright(e);
  return clamp(e->vertical.var.value, -kLimit, kLimit);
}

static double GAUGE_CALL horizon_bank_cb(Sprite* e) {
  set_bright(e);
  return clamp(e->rotation.var.value, -kLimit, kLimit);
}

constinit Chain chain{
    background(attitude::kFaceId),
    sprite(attitude::kCardId, {0, 0}, attitude::kCentre, {0, 0, standard_sprite_x_cb},
           {attitude::kPitchToken, attitude::kPixelsPerDegree, horizon_pitch_cb},
           {attitude::kBankToken, -1.0, horizon_bank_cb}),
};
constinit ElementHeader* root[] = {chain.first()};

constinit auto mouse_areas = mouse_list();

constinit GaugeHeader gauge::gauge_header = header("ZB_Quen_Att", root, mouse_areas, service<>);
