/*
 * Draws outlines and text labels for clickable areas and tooltips straight into an image's pixels.
 * draw_areas puts down the outlines first and the labels after them, either stacked in a column or
 * near their boxes, and returns the rectangles the labels took. Measuring and drawing text share
 * one UTF-8 decoder, so a label's background fits its text even when the bytes are malformed.
 * Printable ASCII comes from the bitmap table, other characters from an outline font set up on
 * first use, and what neither has becomes a "?". Every pixel write is clipped to the image, so
 * callers may pass boxes that reach beyond it.
 */
#include "host/core/area_overlay.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/format.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace core {

// A const at namespace scope is private to its source file by default; extern makes this name
// refer to a definition elsewhere.
extern const std::span<const uint8_t> kLabelFont;

namespace {

// A 5 x 7 font of the printable ASCII characters, one byte a row, the leftmost pixel in bit 4.
// clang-format off
constexpr uint8_t kGlyphs[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  //   !
    {0x0a, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x0a, 0x0a, 0x1f, 0x0a, 0x1f, 0x0a, 0x0a},  // " #
    {0x04, 0x0f, 0x14, 0x0e, 0x05, 0x1e, 0x04}, {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // $ %
    {0x0c, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0d}, {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // & '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // ( )
    {0x00, 0x04, 0x15, 0x0e, 0x15, 0x04, 0x00}, {0x00, 0x04, 0x04, 0x1f, 0x04, 0x04, 0x00},  // * +
    {0x00, 0x00, 0x00, 0x00, 0x0c, 0x04, 0x08}, {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00},  // , -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}, {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},  // . /
    {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}, {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},  // 0 1
    {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}, {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e},  // 2 3
    {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}, {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},  // 4 5
    {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}, {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 6 7
    {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}, {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c},  // 8 9
    {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}, {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x04, 0x08},  // : ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, {0x00, 0x00, 0x1f, 0x00, 0x1f, 0x00, 0x00},  // < =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, {0x0e, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // > ?
    {0x0e, 0x11, 0x01, 0x0d, 0x15, 0x15, 0x0e}, {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11},  // @ A
    {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}, {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e},  // B C
    {0x1c, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1c}, {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f},  // D E
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}, {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f},  // F G
    {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}, {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e},  // H I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}, {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // J K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}, {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11},  // L M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e},  // N O
    {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}, {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d},  // P Q
    {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}, {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e},  // R S
    {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e},  // T U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}, {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a},  // V W
    {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}, {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04},  // X Y
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}, {0x0e, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0e},  // Z [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, {0x0e, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0e},  // \ ]
    {0x04, 0x0a, 0x11, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1f},  // ^ _
    {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x0e, 0x01, 0x0f, 0x11, 0x0f},  // ` a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1e}, {0x00, 0x00, 0x0e, 0x10, 0x10, 0x11, 0x0e},  // b c
    {0x01, 0x01, 0x0d, 0x13, 0x11, 0x11, 0x0f}, {0x00, 0x00, 0x0e, 0x11, 0x1f, 0x10, 0x0e},  // d e
    {0x06, 0x09, 0x08, 0x1c, 0x08, 0x08, 0x08}, {0x00, 0x0f, 0x11, 0x11, 0x0f, 0x01, 0x0e},  // f g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, {0x04, 0x00, 0x0c, 0x04, 0x04, 0x04, 0x0e},  // h i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0c}, {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},  // j k
    {0x0c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}, {0x00, 0x00, 0x1a, 0x15, 0x15, 0x11, 0x11},  // l m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}, {0x00, 0x00, 0x0e, 0x11, 0x11, 0x11, 0x0e},  // n o
    {0x00, 0x00, 0x1e, 0x11, 0x1e, 0x10, 0x10}, {0x00, 0x00, 0x0d, 0x13, 0x0f, 0x01, 0x01},  // p q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}, {0x00, 0x00, 0x0e, 0x10, 0x0e, 0x01, 0x1e},  // r s
    {0x08, 0x08, 0x1c, 0x08, 0x08, 0x09, 0x06}, {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0d},  // t u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0a, 0x04}, {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0a},  // v w
    {0x00, 0x00, 0x11, 0x0a, 0x04, 0x0a, 0x11}, {0x00, 0x00, 0x11, 0x11, 0x0f, 0x01, 0x0e},  // x y
    {0x00, 0x00, 0x1f, 0x02, 0x04, 0x08, 0x1f}, {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},  // z {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},  // | }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},  // ~
};
// clang-format on

constexpr int kGlyphWidth = 5, kAdvance = 6;

// The rectangle is cut to the image before the loops, so one wholly outside gives an empty range
// and draws nothing. The right and bottom ends are exclusive.
void fill(Image& image, PanelRect r, Pixel colour) {
  int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  int x1 = std::min(image.width, r.x + r.width), y1 = std::min(image.height, r.y + r.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) image.at(x, y) = colour;
}

// The check is made for each pixel, which lets outline and line pass coordinates off the image
// without clipping their shapes first.
void dot(Image& image, int x, int y, Pixel colour) {
  if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.at(x, y) = colour;
}

// The box's outline, `thick` pixels inside it; dashed draws every other run of four.
void outline(Image& image, PanelRect r, Pixel colour, int thick, bool dashed) {
  for (int t = 0; t < thick; ++t) {
    // Each pass draws a ring one pixel further in, with inclusive corners. A box at x 10, 5 wide,
    // gives 10 to 14, then 11 to 13, then 12 to 12; a fourth ring would be inverted, so the
    // function returns.
    int x0 = r.x + t, y0 = r.y + t, x1 = r.x + r.width - 1 - t, y1 = r.y + r.height - 1 - t;
    if (x1 < x0 || y1 < y0) return;
    // Dashes are counted from the ring's own corner: offsets 0 to 3 are drawn, 4 to 7 skipped, 8
    // to 11 drawn again.
    for (int x = x0; x <= x1; ++x)
      if (!dashed || (x - x0) / 4 % 2 == 0) dot(image, x, y0, colour), dot(image, x, y1, colour);
    for (int y = y0; y <= y1; ++y)
      if (!dashed || (y - y0) / 4 % 2 == 0) dot(image, x0, y, colour), dot(image, x1, y, colour);
  }
}

// Rectangles that only touch do not overlap: one from x 0, 10 wide, and one starting at x 10 fail
// the strict 10 < 10 test.
bool overlaps(PanelRect a, PanelRect b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The far edges are exclusive, so a rectangle ending exactly at the image's width or height still
// counts as inside.
bool inside(PanelRect r, const Image& image) {
  return r.x >= 0 && r.y >= 0 && r.x + r.width <= image.width && r.y + r.height <= image.height;
}

constexpr Pixel kLabelBackground = pack(12, 12, 16);
constexpr Pixel kTipColour = pack(250, 235, 90);

// A line from (x0, y0) to (x1, y1), one pixel wide.
void line(Image& image, int x0, int y0, int x1, int y1, Pixel colour) {
  // One step for each pixel of the longer axis leaves no gaps. From (0, 0) to (4, 2) there are 4
  // steps, with y going 0, 0, 1, 1, 2. When both ends are the same point n is 0, and the tests
  // below avoid dividing by it.
  int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i)
    dot(image, x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), colour);
}

}  // namespace

namespace {

// The code points of UTF-8 text; a byte that starts no valid sequence stands for itself as a "?".
template <typename Each>
void each_code_point(std::string_view text, Each each) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes the lead byte asks for, or -1 when it cannot lead. 0x80 to
    // 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and from 0xF5 on
    // the value would exceed 0x10FFFF.
    const int n = c < 0x80 ? 0 : c < 0xC2 ? -1 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF5 ? 3 : -1;
    // The sign is tested first because a negative n would wrap when added to the unsigned i. The
    // second test rejects a sequence cut off by the end of the text.
    bool valid = n >= 0 && i + n < text.size();
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. For the bytes
    // C3 A9, 0xC3 gives 3, and 3 << 6 | 0x29 is 0xE9.
    char32_t cp = n <= 0 ? c : c & (0x7F >> (n + 1));
    for (int k = 1; valid && k <= n; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      valid = (t & 0xC0) == 0x80;
      cp = cp << 6 | (t & 0x3F);
    }
    // The smallest code point that needs each length. A longer encoding of a smaller one is
    // refused: E0 80 80 decodes to 0, below 0x800.
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    valid = valid && cp >= least[n] && cp <= 0x10FFFF;
    each(valid ? cp : U'?');
    // After a bad sequence only one byte is skipped, so a good character right behind it is still
    // found. A three-byte character missing its last byte therefore gives two question marks.
    i += valid ? size_t(n) + 1 : 1;
  }
}

const stbtt_fontinfo& label_font() {
  // Set up once, on the first call, and kept. The font info refers to the font's bytes and does
  // not copy them, so they must stay in place as long as it is used.
  static const stbtt_fontinfo font = [] {
    stbtt_fontinfo f{};
    stbtt_InitFont(&f, kLabelFont.data(), stbtt_GetFontOffsetForIndex(kLabelFont.data(), 0));
    return f;
  }();
  return font;
}

// A character beyond ASCII from the embedded font, its em `kAdvance / 0.6` font pixels so that
// its advance is the bitmap font's, on the bitmap font's base line; accents above a capital
// reach into the row above the text. Its coverage is blended over the picture.
bool draw_outline_glyph(Image& image, int x, int y, char32_t cp, Pixel colour, int scale) {
  const stbtt_fontinfo& font = label_font();
  const int glyph = stbtt_FindGlyphIndex(&font, int(cp));
  // Index 0 means the font lacks the character; false tells draw_text to put a "?" there instead.
  if (glyph == 0) return false;
  // At scale 1 the em is 6 / 0.6 = 10 pixels, so a glyph with an advance of 0.6 em moves on by 6
  // pixels, as kAdvance does.
  const float em = stbtt_ScaleForMappingEmToPixels(&font, kAdvance * scale / 0.6f);
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&font, glyph, em, em, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  // A glyph without ink, such as a no-break space, is found but has nothing to draw. Returning
  // true keeps it blank.
  if (w <= 0 || h <= 0) return true;
  std::vector<unsigned char> cover(size_t(w) * h);
  stbtt_MakeGlyphBitmap(&font, cover.data(), w, h, w, em, em, glyph);
  // The base line is the lower edge of the seven bitmap rows. The box's y0 is measured downwards
  // from it, so it is negative for ink above the line.
  const int base = y + kTextHeight * scale;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const int px = x + x0 + col, py = base + y0 + row;
      const unsigned a = cover[size_t(row) * w + col];
      if (a == 0 || px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      Pixel& p = image.at(px, py);
      const auto mix = [&](int shift) {
        // Adding 127 rounds to the nearest value. With 12 in the picture, 250 in the colour and
        // coverage 128, the sum is 1524 + 32000 + 127, and dividing by 255 gives 131. Coverage 255
        // gives exactly the colour.
        return ((p >> shift & 0xFF) * (255 - a) + (colour >> shift & 0xFF) * a + 127) / 255;
      };
      p = pack(mix(0), mix(8), mix(16), mix(24));
    }
  return true;
}

void draw_bitmap_glyph(Image& image, int x, int y, char c, Pixel colour, int scale) {
  // The table begins at the space, so c must be from 32 to 126; "A", 65, is entry 33. draw_text
  // keeps to this range.
  const uint8_t* rows = kGlyphs[c - 32];
  for (int row = 0; row < kTextHeight; ++row)
    for (int col = 0; col < kGlyphWidth; ++col)
      if (rows[row] >> (kGlyphWidth - 1 - col) & 1)
        fill(image, {x + col * scale, y + row * scale, scale, scale}, colour);
}

}  // namespace

// Counts characters, not bytes, and includes the blank gap after the last one: "hand" at scale 2
// is 4 * 6 * 2 = 48 pixels.
int text_width(std::string_view text, int scale) {
  int n = 0;
  each_code_point(text, [&](char32_t) { ++n; });
  return n * kAdvance * scale;
}

void draw_text(Image& image, int x, int y, std::string_view text, Pixel colour, int scale) {
  each_code_point(text, [&](char32_t cp) {
    // Control characters and 127 go straight to "?" without asking the font. Whatever is drawn, x
    // moves on by the same step, which text_width relies on.
    if (cp >= 32 && cp < 127)
      draw_bitmap_glyph(image, x, y, char(cp), colour, scale);
    else if (cp < 32 || cp == 127 || !draw_outline_glyph(image, x, y, cp, colour, scale))
      draw_bitmap_glyph(image, x, y, '?', colour, scale);
    x += kAdvance * scale;
  });
}

Pixel area_colour(uint32_t flags) {
  const gauge::MouseActionInfo* chosen = nullptr;
  // Of the actions whose flag is set, the one with the highest rank gives the colour; on equal
  // ranks the earlier entry stays. With no flag matched, the table's first entry is used.
  for (const auto& a : gauge::kMouseActions)
    if ((flags & a.flag) && (!chosen || a.rank > chosen->rank)) chosen = &a;
  const uint32_t c = (chosen ? chosen : &gauge::kMouseActions[0])->colour;
  // The table holds red in the high byte, then green, then blue: 0x123456 is passed on as 0x12,
  // 0x34, 0x56.
  return pack(c >> 16, c >> 8 & 0xff, c & 0xff);
}

std::string cursor_name(int cursor) {
  const char* name = gauge::cursor_name(cursor, nullptr);
  // A cursor without a name is shown by its number, such as "cursor 7".
  return name ? name : "cursor " + std::to_string(cursor);
}

std::vector<PanelRect> draw_areas(Image& image, std::span<const AreaMark> areas,
                                  std::span<const TipMark> tips, int scale, int column) {
  scale = std::max(1, scale);
  for (const auto& t : tips) outline(image, t.box, kTipColour, scale, true);
  // Drawn after the tooltips' outlines and twice as thick, so an area's edge stays visible where
  // the two meet.
  for (const auto& a : areas) outline(image, a.box, area_colour(a.flags), 2 * scale, false);
  if (column >= 0) {
    // The labels one under another in the column, in the order of the areas from the top,
    // each joined to the right edge of its area.
    std::vector<size_t> order(areas.size());
    // The marks are read-only, so their indices are sorted instead. The rectangles returned in
    // this mode follow the sorted order, not that of `areas`; areas with equal tops keep their
    // given order.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return areas[a].box.y < areas[b].box.y; });
    std::vector<PanelRect> placed;
    int h = kTextHeight * scale + 2 * scale, y = 0;
    for (size_t i : order) {
      const AreaMark& a = areas[i];
      // A label is centred on its area unless the one before reaches that far. At scale 1, h is 9:
      // areas centred at 50 and 52 want y 46 and 48, but the second is pushed to 46 + 9 + 2 = 57.
      y = std::max(y, a.box.y + a.box.height / 2 - h / 2);
      // One extra scale suffices for the padding on both sides, since text_width already ends in a
      // gap of that size.
      PanelRect r{column, y, text_width(a.label, scale) + scale, h};
      line(image, a.box.x + a.box.width, a.box.y + a.box.height / 2, column - 2, y + h / 2,
           area_colour(a.flags));
      fill(image, r, kLabelBackground);
      draw_text(image, r.x + scale, r.y + scale, a.label, area_colour(a.flags), scale);
      placed.push_back(r);
      y += h + 2;
    }
    for (const auto& t : tips) {
      std::string text = "tooltip: " + t.text;
      // Placed in the bottom-left corner of the gauge, one outline thickness in, so that the
      // dashes stay uncovered.
      PanelRect r{t.box.x + scale, t.box.y + t.box.height - h - scale,
                  text_width(text, scale) + scale, h};
      fill(image, r, kLabelBackground);
      draw_text(image, r.x + scale, r.y + scale, text, kTipColour, scale);
      placed.push_back(r);
    }
    return placed;
  }

  // Each label beside its area: inside its top-left corner where it fits, else right or left
  // of it, or above or below it, where no other label is; one with no free place goes inside
  // its box.
  std::vector<PanelRect> placed;
  int pad = scale, h = kTextHeight * scale + 2 * pad;
  auto put = [&](const std::string& text, PanelRect box, Pixel colour, bool at_bottom) {
    // The text's own trailing gap is taken off, leaving equal padding left and right.
    int w = text_width(text, scale) + 2 * pad - scale;
    // A tooltip's label stays within its gauge's columns: beside the gauge it would be taken
    // for its neighbour's.
    std::vector<PanelRect> tries = {
        {box.x + 2 * scale, at_bottom ? box.y + box.height - h - 2 * scale : box.y + 2 * scale, w,
         h}};
    if (!at_bottom) {
      tries.push_back({box.x + box.width + 1, box.y, w, h});
      tries.push_back({box.x - w - 1, box.y, w, h});
    }
    for (int k = 0; k < 8; ++k) {  // stacked above and below, nearest first
      // With h at 9 the places above start 10, 20, 30 pixels over the box's top, and those below
      // 1, 11, 21 under its bottom, a pixel apart.
      tries.push_back({box.x, box.y - (k + 1) * (h + 1), w, h});
      tries.push_back({box.x, box.y + box.height + 1 + k * (h + 1), w, h});
    }
    PanelRect chosen = tries[0];
    for (size_t i = 0; i < tries.size(); ++i) {
      const PanelRect& r = tries[i];
      // Only the first place, inside the box, has to fit the box, with 2 * scale to spare on each
      // side for the outline. At scale 1 a five-letter label is 31 by 9, so the box must be at
      // least 35 by 13.
      bool fits_box = i > 0 || (w + 4 * scale <= box.width && h + 4 * scale <= box.height);
      if (fits_box && inside(r, image) &&
          std::none_of(placed.begin(), placed.end(), [&](PanelRect p) { return overlaps(p, r); })) {
        chosen = r;
        break;
      }
    }
    fill(image, chosen, kLabelBackground);
    draw_text(image, chosen.x + pad, chosen.y + pad, text, colour, scale);
    // Recorded even when it is the fallback, so later labels keep clear of it.
    placed.push_back(chosen);
  };
  // Areas go first and so have first choice of places; tooltips take what is left. The result
  // lists the areas' labels in their given order, then the tooltips'.
  for (const auto& a : areas) put(a.label, a.box, area_colour(a.flags), false);
  for (const auto& t : tips) put("tooltip: " + t.text, t.box, kTipColour, true);
  return placed;
}

}  // namespace core
