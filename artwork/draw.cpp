// The shared drawing helpers and the fonts.
#include "artwork/artwork.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace art {

// Each channel is scaled and clamped on its own: 0.5 times 1.6 gives 0.8, but 0.9 times 1.6 would
// be 1.44 and stops at 1.0. A bright colour therefore drifts towards white when lightened.
Colour shade(Colour c, double f) {
  auto one = [f](double v) { return std::clamp(v * f, 0.0, 1.0); };
  return {one(c.r), one(c.g), one(c.b)};
}

void set(cairo_t* cr, Colour c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

static void add_stop(cairo_pattern_t* p, double at, Colour c, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, alpha);
}

// The radius is limited to half the shorter side, so w 10, h 4, r 5 is drawn with r 2 and the
// short sides become half circles.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  constexpr double q = std::numbers::pi / 2;
  // Without a new sub-path, cairo_arc would draw a line from the current point to the first
  // corner. The four arcs run clockwise from the top right, and cairo joins each to the one before
  // with a straight line, which forms the sides.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -q, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, q);
  cairo_arc(cr, x + r, y + h - r, r, q, 2 * q);
  cairo_arc(cr, x + r, y + r, r, 2 * q, 3 * q);
  cairo_close_path(cr);
}

// Paints the part of a rounded rectangle that its copy shifted by (dx, dy) does not cover: a
// crescent along the edges that face away from the shift (the lit or the shaded side).
static void crescent(cairo_t* cr, double x, double y, double w, double h, double r, double dx,
                     double dy, Colour c, double alpha) {
  // Save and restore keep the clip and the fill rule from reaching the caller's later drawing.
  cairo_save(cr);
  rounded_rect(cr, x, y, w, h, r);
  cairo_clip(cr);
  // Under the even-odd rule the overlap of the two rectangles counts twice and stays empty. The
  // clip removes what sticks out of the original, so a shift of (2, 2) leaves a strip 2 pixels
  // wide along the top and left.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  rounded_rect(cr, x, y, w, h, r);
  rounded_rect(cr, x + dx, y + dy, w, h, r);
  set(cr, c, alpha);
  cairo_fill(cr);
  cairo_restore(cr);
}

void plate(cairo_t* cr, double x, double y, double w, double h, double r, Colour base) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  add_stop(p, 0.0, shade(base, 1.10));
  add_stop(p, 1.0, shade(base, 0.86));
  rounded_rect(cr, x, y, w, h, r);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // A positive shift lights the top left and a negative one shades the bottom right. Both come
  // after the fill and before the outline, which must stay on top.
  crescent(cr, x, y, w, h, r, 2, 2, shade(base, 1.6), 0.8);
  crescent(cr, x, y, w, h, r, -2, -2, shade(base, 0.5), 0.8);
  // The half-pixel inset centres the 1-pixel stroke on pixel centres: with x = 10 the left edge
  // runs at 10.5 and covers exactly 10 to 11. On the edge itself it would smear over two pixels
  // and stick out of the plate.
  rounded_rect(cr, x + 0.5, y + 0.5, w - 1, h - 1, r - 0.5);
  set(cr, shade(base, 0.35));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void recess(cairo_t* cr, double x, double y, double w, double h, double r, Colour base) {
  rounded_rect(cr, x, y, w, h, r);
  set(cr, base);
  cairo_fill(cr);
  // The shifts have the same signs as in plate but dark and light change places, which makes the
  // shape look sunk instead of raised.
  crescent(cr, x, y, w, h, r, 1.5, 1.5, shade(base, 0.3), 0.9);
  crescent(cr, x, y, w, h, r, -1, -1, rgb8(120, 122, 126), 0.6);
}

void screw(cairo_t* cr, double cx, double cy, double r, double slot_deg) {
  // Countersink: a dark ring, lighter on the side away from the light.
  cairo_pattern_t* sink = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
  add_stop(sink, 0, rgb8(16, 16, 17));
  add_stop(sink, 1, rgb8(96, 98, 102));
  // The head drawn next has radius r, so just the outer 1.2 pixels of this disc remain visible as
  // the ring.
  cairo_arc(cr, cx, cy, r + 1.2, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, sink);
  cairo_fill(cr);
  cairo_pattern_destroy(sink);

  // The highlight's small circle sits up and left of the centre but wholly inside the outer one
  // (about 0.53 r away, radius 0.1 r), so the gradient covers the entire head.
  cairo_pattern_t* head =
      cairo_pattern_create_radial(cx - 0.35 * r, cy - 0.4 * r, 0.1 * r, cx, cy, r);
  add_stop(head, 0, rgb8(200, 202, 204));
  add_stop(head, 0.6, rgb8(130, 132, 136));
  add_stop(head, 1, rgb8(66, 67, 70));
  cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, head);
  cairo_fill(cr);
  cairo_pattern_destroy(head);

  // The slot reaches 0.82 r each way, short of the head's edge. Its width is at least one pixel: r
  // 3 would give 0.84 and gets 1, r 5 gives 1.4.
  const double a = slot_deg * std::numbers::pi / 180, dx = std::cos(a) * r * 0.82,
               dy = std::sin(a) * r * 0.82, w = std::max(1.0, r * 0.28);
  // The light line goes first, shifted down and right; the dark slot then covers all but the
  // sliver that the shift exposes.
  line(cr, cx - dx + 0.4, cy - dy + 0.4, cx + dx + 0.4, cy + dy + 0.4, w, rgb8(170, 172, 175));
  line(cr, cx - dx, cy - dy, cx + dx, cy + dy, w, rgb8(30, 30, 32));
}

void bezel(cairo_t* cr, double cx, double cy, double r_outer, double r_inner) {
  constexpr double full = 2 * std::numbers::pi;
  cairo_pattern_t* ring = cairo_pattern_create_linear(cx, cy - r_outer, cx, cy + r_outer);
  add_stop(ring, 0, rgb8(78, 80, 84));
  add_stop(ring, 0.5, rgb8(36, 37, 40));
  add_stop(ring, 1, rgb8(16, 16, 18));
  // Both circles run in the same direction, so the winding rule would fill the hole as well;
  // even-odd leaves it open.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_arc(cr, cx, cy, r_outer, 0, full);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r_inner, 0, full);
  cairo_set_source(cr, ring);
  cairo_fill(cr);
  // There is no save and restore here, so the fill rule is put back by hand to cairo's default for
  // the fills that follow.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_pattern_destroy(ring);

  // The inner lip is lit from below, the outer rim from above: the ring stands proud.
  cairo_pattern_t* lip = cairo_pattern_create_linear(cx, cy - r_inner, cx, cy + r_inner);
  add_stop(lip, 0, rgb8(8, 8, 9));
  add_stop(lip, 1, rgb8(120, 122, 126));
  // A stroke 1.5 wide about r_inner + 0.75 covers r_inner to r_inner + 1.5 and so stays out of the
  // dial. The rim below is inset from r_outer in the same way.
  cairo_arc(cr, cx, cy, r_inner + 0.75, 0, full);
  cairo_set_source(cr, lip);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_pattern_destroy(lip);

  cairo_pattern_t* rim = cairo_pattern_create_linear(cx, cy - r_outer, cx, cy + r_outer);
  add_stop(rim, 0, rgb8(150, 152, 156));
  add_stop(rim, 1, rgb8(20, 20, 22));
  cairo_arc(cr, cx, cy, r_outer - 0.75, 0, full);
  cairo_set_source(cr, rim);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_pattern_destroy(rim);
}

// The stroke takes in whatever path is already pending, so callers start with an empty one. The
// line width and the butt cap stay set on the context afterwards.
void line(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Colour c) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  set(cr, c);
  cairo_stroke(cr);
}

void radial_tick(cairo_t* cr, double cx, double cy, double angle_deg, double r_in, double r_out,
                 double width, Colour c) {
  // With y pointing down, 90 degrees gives (0, 1): radii 40 and 50 then draw a mark from cy + 40
  // to cy + 50, below the centre.
  const double a = angle_deg * std::numbers::pi / 180, ux = std::cos(a), uy = std::sin(a);
  line(cr, cx + ux * r_in, cy + uy * r_in, cx + ux * r_out, cy + uy * r_out, width, c);
}

void needle(cairo_t* cr, double px, double py, double length, double tail, double width, Colour c) {
  // Half widths for a width of 4: 2.6 at the tail, 2 at 80% of the length, then straight to a
  // point at the tip.
  const double h = width / 2;
  cairo_move_to(cr, px - tail, py - h * 1.3);
  cairo_line_to(cr, px + length * 0.8, py - h);
  cairo_line_to(cr, px + length, py);
  cairo_line_to(cr, px + length * 0.8, py + h);
  cairo_line_to(cr, px - tail, py + h * 1.3);
  cairo_close_path(cr);
  set(cr, c);
  // The path is kept so that the darker outline can be stroked along the same shape.
  cairo_fill_preserve(cr);
  set(cr, shade(c, 0.55));
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);

  // The cap is drawn last, over the needle. Its radius of 1.3 widths is twice the tail's half
  // width, so it stands out on both sides; thin needles still get 2.5 pixels.
  const double cap = std::max(width * 1.3, 2.5);
  cairo_pattern_t* p = cairo_pattern_create_radial(px - cap / 3, py - cap / 3, 0, px, py, cap);
  add_stop(p, 0, rgb8(120, 122, 126));
  add_stop(p, 1, rgb8(20, 20, 22));
  cairo_arc(cr, px, py, cap, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// ---- Fonts ---------------------------------------------------------------------------------

// The fonts are loaded from their files, found through fontconfig but checked by file name, so
// that no local font substitution or rendering preference changes a single pixel.
static cairo_font_face_t* face(Font font) {
  struct FaceFile {
    const char* family;
    int weight;
    const char* file;
    const char* package;  // the Debian package that installs the file
  };
  // The rows must stay in the order of the Font enumerators, whose values index this table and the
  // cache of faces.
  static constexpr FaceFile kFiles[] = {
      {"DejaVu Sans", FC_WEIGHT_REGULAR, "DejaVuSans.ttf", "fonts-dejavu-core"},
      {"DejaVu Sans", FC_WEIGHT_BOLD, "DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
      {"DejaVu Sans Condensed", FC_WEIGHT_REGULAR, "DejaVuSansCondensed.ttf", "fonts-dejavu-extra"},
      {"DejaVu Sans Condensed", FC_WEIGHT_BOLD, "DejaVuSansCondensed-Bold.ttf",
       "fonts-dejavu-extra"},
  };
  // Faces are opened on first use and kept, so a gauge needs just the font packages for the fonts
  // it really draws.
  static std::array<cairo_font_face_t*, std::size(kFiles)> faces{};
  static FT_Library library = nullptr;

  const auto i = static_cast<std::size_t>(font);
  if (faces[i]) return faces[i];
  const FaceFile& want = kFiles[i];
  if (!library && FT_Init_FreeType(&library) != 0)
    throw std::runtime_error("cannot start FreeType");
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(want.family));
  FcPatternAddInteger(pattern, FC_WEIGHT, want.weight);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Fontconfig expects both substitutions before FcFontMatch. The match is the nearest installed
  // font, possibly of another family, which is why the file name is compared below.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* path = nullptr;
  std::string file;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    // The path belongs to the match pattern, so it is copied before that is destroyed.
    file = reinterpret_cast<const char*>(path);
  }
  // With no slash, npos + 1 wraps to 0 and the whole string is the name; a failed match leaves it
  // empty and ends in the exception.
  const std::string name = file.substr(file.find_last_of('/') + 1);
  FT_Face ft = nullptr;
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  if (name != want.file || FT_New_Face(library, file.c_str(), 0, &ft) != 0)
    throw std::runtime_error(std::string("font ") + want.file + " not found (install package " +
                             want.package + ")");
  // The cairo face goes on using the FreeType face, so ft must stay open as long as the cached
  // face is in use.
  faces[i] = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
  return faces[i];
}

void prepare(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // Unrounded metrics keep letter spacing fractional. Because text() measures with these options
  // too, they must be set before any text is drawn.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void text(cairo_t* cr, double x, double y, std::string_view s, double size, Font font, Align align,
          Colour c, double embolden) {
  // Cairo needs a terminating null, which a string_view does not promise.
  const std::string str(s);
  cairo_set_font_face(cr, face(font));
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ink, cap;
  cairo_text_extents(cr, str.c_str(), &ink);
  // Height is taken from "H" and not from the string, so labels with descenders or small letters
  // share one baseline for the same y.
  cairo_text_extents(cr, "H", &cap);
  const double left = align == Align::Left    ? x
                      : align == Align::Right ? x - ink.width
                                              : x - ink.width / 2;
  // The pen starts x_bearing away from the ink, so that is subtracted. y_bearing is negative above
  // the baseline: capitals 8 high give -8, the baseline falls at y + 4 and the capitals span y - 4
  // to y + 4.
  cairo_move_to(cr, left - ink.x_bearing, y - cap.y_bearing / 2);
  set(cr, c);
  // A stroke along the outline lies half outside it, so 0.6 adds 0.3 to each side of a stem. The
  // extents above do not include this.
  if (embolden > 0) {
    cairo_text_path(cr, str.c_str());
    cairo_set_line_width(cr, embolden);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
  } else {
    cairo_show_text(cr, str.c_str());
  }
  // Showing text leaves a current point at its end, which a following cairo_arc would join with a
  // line.
  cairo_new_path(cr);
}

}  // namespace art
