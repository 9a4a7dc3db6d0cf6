// A gauge with one element of every kind, each binding on the standard element callback.
#include "framework/gauge.h"

using namespace gauge;

// The three points lie 40 pixels from the needle's position at 50, 50: value 0 straight above it,
// 50 to its right and 100 straight below. The needle's row count must match this table's length.
constinit NonlinearityPoint needle_table[] = {{.x = 50, .y = 10, .value = 0},
                                              {.x = 90, .y = 50, .value = 50},
                                              {.x = 50, .y = 90, .value = 100}};

// One list for each element, f1 for the face through f5 for the sprite, so no two elements share
// one.
constinit FailureList f1{}, f2{}, f3{}, f4{}, f5{};

// The tree is defined from the innermost element outwards, because each parent's initializer takes
// the address of its child array. Tokens 1001 to 1007 are each bound once, so a test can drive one
// motion without moving another.
constinit Sprite sprite_element = {
    .header = {.kind = ElementKind::Sprite,
               .bitmap_id = 0x1500,
               .offset = {50, 50},
               .gauge = &gauge_header,
               .failures = f5},
    .horizontal = {.var = {.token = 1005}, .scale = 1.0},
    .vertical = {.var = {.token = 1006}, .scale = 1.0},
    .rotation = {.var = {.token = 1007}, .scale = 1.0},
    .horizontal_callback = standard_sprite_x_cb,
    .vertical_callback = standard_sprite_y_cb,
    .rotation_callback = standard_sprite_rot_cb,
};
// A child array ends with a null pointer, even when it holds one child.
constinit ElementHeader* icon_children[] = {&sprite_element.header, nullptr};
// The three pictures are bitmaps 0x1400 to 0x1402; a higher count would need artwork for 0x1403
// too.
constinit Icon icon_element = {
    .header = {.kind = ElementKind::Icon,
               .bitmap_id = 0x1400,
               .position = {10, 70},
               .gauge = &gauge_header,
               .children = icon_children,
               .failures = f4},
    .var = {.token = 1004},
    .picture_count = 3,
    .callback = standard_icon_cb,
};
constinit ElementHeader* slider_children[] = {&icon_element.header, nullptr};
constinit Slider slider_element = {
    .header = {.kind = ElementKind::Slider,
               .bitmap_id = 0x1300,
               .position = {5, 5},
               .gauge = &gauge_header,
               .children = slider_children,
               .failures = f3},
    .horizontal = {.var = {.token = 1002}, .scale = 1.0},
    .vertical = {.var = {.token = 1003}, .scale = 1.0},
    .horizontal_callback = standard_slider_x_cb,
    .vertical_callback = standard_slider_y_cb,
};
constinit ElementHeader* needle_children[] = {&slider_element.header, nullptr};
// Being the face's only child, this is elements[1] in the panel's reload test, which sets token
// 1001 to 42 and expects that value here.
constinit Needle needle_element = {
    .header = {.kind = ElementKind::Needle,
               .bitmap_id = 0x1200,
               .position = {50, 50},
               .offset = {5, 3},
               .gauge = &gauge_header,
               .children = needle_children,
               .failures = f2},
    .var = {.token = 1001},
    .table = needle_table,
    .rows = 3,
    .callback = standard_needle_cb,
};
constinit ElementHeader* face_children[] = {&needle_element.header, nullptr};
// The face bitmap is 100 by 100, the size a panel line gives this gauge when it names none.
constinit StaticImage face = {
    .header = {.kind = ElementKind::StaticImage,
               .bitmap_id = 0x100,
               .gauge = &gauge_header,
               .children = face_children,
               .failures = f1},
};
constinit ElementHeader* root[] = {&face.header};

// Reports what the host passed: the flag as the event id, the point packed into the value.
static uint32_t GAUGE_CALL probe_cb(const MousePoint* p, uint32_t flags) {
  // Narrowing y to 16 bits first keeps a negative y from sign-extending over x in the upper half.
  // The point (12, 34) gives 12 * 65536 + 34 = 786466.
  send_key_event(flags, uint32_t(uint16_t(p->x)) << 16 | uint16_t(p->y));
  return 0;
}

// Areas 1 and 2 overlap from (20, 20) to (30, 30).
constinit MouseArea mouse_areas[] = {
    parent_area(),
    tooltip_area("Every kind"),
    child_area({10, 10, 20, 20}, cursor::kHand, mouse_flags::kLeftClick, probe_cb),
    child_area({20, 20, 20, 20}, cursor::kUpArrow, mouse_flags::kLeftClick | mouse_flags::kRepeat,
               probe_cb),
    child_area({50, 0, 30, 30}, cursor::kDownArrow, mouse_flags::kLeftDrag, probe_cb),
    end_parent_area(),
    end_of_list_area(),
};

#ifdef REDUCED_TEMPLATE
// The same elements and mouse areas with another service; the reload test recognises this build by
// its name.
constinit GaugeHeader gauge::gauge_header =
    header("kinds_reduced", root, mouse_areas, reduced_service);
#else
constinit GaugeHeader gauge::gauge_header = header("kinds", root, mouse_areas, service<>);
#endif
