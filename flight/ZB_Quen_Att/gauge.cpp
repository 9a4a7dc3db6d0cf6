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

constinit FailureList face_failures{}, card_failures{};

constinit Sprite card = {
    .header = {.kind = ElementKind::Sprite,
               .bitmap_id = attitude::kCardId,
               .position = {0, 0},
               .offset = {attitude::kCentreX, attitude::kCentreY},
               .gauge = &gauge_header,
               .children = nullptr,
               .failures = card_failures},
    .horizontal = {.var = {.token = 0}, .scale = 0.0},
    .vertical = {.var = {.token = attitude::kPitchToken}, .scale = attitude::kPixelsPerDegree},
    .rotation = {.var = {.token = attitude::kBankToken}, .scale = -1.0},
    .texture_scale_x = 1.0f,
    .texture_scale_y = 1.0f,
    .horizontal_callback = standard_sprite_x_cb,
    .vertical_callback = horizon_pitch_cb,
    .rotation_callback = horizon_bank_cb,
};
constinit ElementHeader* face_children[] = {&card.header, nullptr};

constinit StaticImage face = background(attitude::kFaceId, face_children, face_failures);
constinit ElementHeader* root[] = {&face.header};

constinit MouseArea mouse_areas[] = {
    parent_area(),
    end_parent_area(),
    end_of_list_area(),
};

constinit GaugeHeader gauge::gauge_header = header("ZB_Quen_Att", root, mouse_areas, service<>);
