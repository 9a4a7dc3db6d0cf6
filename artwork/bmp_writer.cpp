/*
 * Turns a gauge's draw function into the bytes of a bitmap file. render draws on a fresh cairo
 * surface, flatten reduces it to opaque colours with black standing for transparency, and
 * encode_bmp lays those out, calling quantise when a palette is wanted. quantise keeps the exact
 * colours if they fit and otherwise shares entries through median cut and k-means, working on a
 * sorted colour histogram instead of single pixels. Ties are broken by fixed rules, so equal
 * pixels give equal palettes. decode_bmp reverses the layout for files of this shape.
 */
#include "artwork/bmp_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace art {
namespace {

// Red takes the highest bits, so the integer order is by red, then green, then blue. The sorted
// histogram and the binary searches in quantise both rely on this one order.
constexpr std::uint32_t pack(Rgb c) { return std::uint32_t(c.r) << 16 | c.g << 8 | c.b; }
constexpr Rgb unpack(std::uint32_t v) {
  return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
constexpr int channel(Rgb c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; }
constexpr int distance2(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}
// Black and the key colours: only pixels of exactly that colour may use their entries.
bool reserved(Rgb c) {
  return c == kTransparent || std::ranges::find(kKeyColours, c) != std::end(kKeyColours);
}

struct Entry {
  Rgb colour;
  std::uint32_t count;
};
using Entries = std::vector<Entry>;
constexpr auto by_colour = [](const Entry& e) { return pack(e.colour); };

// The distinct visible colours with their pixel counts, in ascending colour order.
Entries histogram(std::span<const Rgb> pixels) {
  std::vector<std::uint32_t> values;
  values.reserve(pixels.size());
  for (Rgb c : pixels)
    if (c != kTransparent) values.push_back(pack(c));
  // Sorting puts equal colours next to each other, so each run becomes one entry: the values 5, 5,
  // 9 give 5 with count 2 and 9 with count 1. The ascending result is what quantise searches
  // later.
  std::ranges::sort(values);
  Entries out;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    out.push_back({unpack(values[i]), std::uint32_t(j - i)});
    i = j;
  }
  return out;
}

// The colour that stands for a group of colours: their weighted mean, unless that would be black
// or a key colour, which only their own pixels may use; then the group's most frequent colour.
Rgb representative(std::span<const Entry> group) {
  // The group must not be empty: front() is read and the mean divides by the total count.
  std::uint64_t sum[3] = {}, total = 0;
  const Entry* most = &group.front();
  for (const Entry& e : group) {
    for (int a = 0; a < 3; ++a) sum[a] += std::uint64_t(channel(e.colour, a)) * e.count;
    total += e.count;
    // The strict comparison keeps the first of equally frequent colours, so the fallback depends
    // only on the group's order.
    if (e.count > most->count) most = &e;
  }
  // Adding half the total rounds to nearest: value 10 with 3 pixels and 20 with 1 sum to 50, and
  // (50 + 2) / 4 gives 13 for a mean of 12.5.
  auto mean = [&](int a) { return std::uint8_t((sum[a] + total / 2) / total); };
  const Rgb c{mean(0), mean(1), mean(2)};
  return reserved(c) ? most->colour : c;
}

struct Box {
  std::size_t begin, end;
  double error = 0;  // weighted sum of squared distances from the mean
  int axis = 0;      // the channel with the largest spread
};

// Finds a box's error without a second pass over its colours, from the count, the sum and the sum
// of squares per channel. The box must hold at least one colour, since the count is a divisor.
void measure(Box& box, const Entries& colours) {
  std::uint64_t n = 0, s[3] = {}, s2[3] = {};
  for (std::size_t i = box.begin; i < box.end; ++i) {
    const Entry& e = colours[i];
    n += e.count;
    for (int a = 0; a < 3; ++a) {
      const std::uint64_t v = channel(e.colour, a);
      s[a] += v * e.count;
      s2[a] += v * v * e.count;
    }
  }
  box.error = 0;
  double widest = -1;
  for (int a = 0; a < 3; ++a) {
    // Sum of squares minus squared sum over count: one pixel each of 10 and 20 gives 500 - 900 / 2
    // = 50, which equals 5² + 5² around the mean 15.
    const double sse = double(s2[a]) - double(s[a]) * double(s[a]) / double(n);
    box.error += sse;
    if (sse > widest) widest = sse, box.axis = a;
  }
}

// Median cut: split the box with the largest error at the weighted median of its widest channel
// until there are `count` boxes.
std::vector<Rgb> median_cut(Entries& colours, std::size_t count) {
  // Boxes are index ranges that together cover the colour list without overlapping. Sorting inside
  // one range reorders the caller's list but leaves the contents of the other boxes as they were.
  std::vector<Box> boxes{{0, colours.size()}};
  measure(boxes[0], colours);
  while (boxes.size() < count) {
    Box* worst = nullptr;
    // A box with a single colour or no error gains nothing from a split. Among equal errors the
    // earliest box wins.
    for (Box& b : boxes)
      if (b.end - b.begin >= 2 && b.error > 0 && (!worst || b.error > worst->error)) worst = &b;
    // No box can be split any further, so the palette may end up with fewer than `count` colours.
    if (!worst) break;
    const int axis = worst->axis;
    std::sort(colours.begin() + worst->begin, colours.begin() + worst->end,
              [axis](const Entry& x, const Entry& y) {
                // std::sort does not keep the order of equal elements, so colours with the same
                // channel value are ordered by their packed value to make the cut repeatable.
                const int cx = channel(x.colour, axis), cy = channel(y.colour, axis);
                return cx != cy ? cx < cy : pack(x.colour) < pack(y.colour);
              });
    std::uint64_t total = 0, run = 0;
    for (std::size_t i = worst->begin; i < worst->end; ++i) total += colours[i].count;
    std::size_t cut = worst->begin + 1;
    // The loop stops one short of the end so that both halves keep a colour. Counts 5, 1, 1 cut
    // after the first entry (2 * 5 >= 7); counts 1, 1, 6 never reach half before the last entry
    // and cut after the second.
    for (std::size_t i = worst->begin; i + 1 < worst->end; ++i) {
      run += colours[i].count;
      cut = i + 1;
      if (2 * run >= total) break;
    }
    Box upper{cut, worst->end};
    worst->end = cut;
    // Both halves are finished before push_back, which may move the boxes and leave `worst`
    // dangling.
    measure(*worst, colours);
    measure(upper, colours);
    boxes.push_back(upper);
  }
  std::vector<Rgb> out;
  for (const Box& b : boxes)
    out.push_back(representative({colours.begin() + b.begin, colours.begin() + b.end}));
  return out;
}

// Index of the nearest of the colours (first of equals).
std::size_t nearest(Rgb c, std::span<const Rgb> candidates) {
  std::size_t best = 0;
  int best_d = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const int d = distance2(c, candidates[i]);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

// Stores the low byte first, as the format requires, whatever the byte order of the machine. The
// caller must have sized the buffer, as nothing is checked here.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  // The top byte is widened to unsigned before its shift, because as a plain int a value of 128 or
  // more would run into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

constexpr std::size_t kFileHeader = 14, kInfoHeader = 40, kPaletteBytes = 256 * 4;
constexpr std::size_t row_bytes(int width, int bits) {
  return std::size_t(width * bits + 31) / 32 * 4;
}

}  // namespace

std::vector<Rgb> flatten(cairo_surface_t* surface) {
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    throw std::invalid_argument("flatten needs an ARGB32 surface");
  // Cairo may still hold pending drawing; its pixel memory may be read directly only after a
  // flush.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<Rgb> out;
  out.reserve(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    // Cairo keeps each ARGB32 pixel as a native-endian 32-bit word, so reading whole words puts
    // alpha in the top 8 bits on any machine. Rows are stepped by the stride cairo reports.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = row[x], alpha = v >> 24;
      // This test also protects the division below: alpha is at least 128 once past it, never
      // zero.
      if (alpha < kVisibleAlpha) {
        out.push_back(kTransparent);
        continue;
      }
      // Cairo stores colour premultiplied by alpha, that is composited over black; divided
      // back out, a partly covered edge pixel keeps the colour of what covers it instead of
      // turning darker towards the transparent black around it.
      const Rgb pre = unpack(v);
      auto straight = [alpha](std::uint8_t c) {
        // Rounded division by alpha: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
        // The limit of 255 catches a component larger than its alpha, which would otherwise wrap
        // in the cast.
        return std::uint8_t(std::min<std::uint32_t>(255, (c * 255u + alpha / 2) / alpha));
      };
      const Rgb c{straight(pre.r), straight(pre.g), straight(pre.b)};
      out.push_back(c == kTransparent ? Rgb{1, 1, 1} : c);
    }
  }
  return out;
}

Indexed quantise(std::span<const Rgb> pixels) {
  const Entries colours = histogram(pixels);
  std::vector<Rgb> palette{kTransparent};
  std::size_t first_shared = 256;  // entries from here on stand for other colours too
  // Black always holds entry 0, so at most 255 visible colours fit exactly.
  if (colours.size() < 256) {
    for (const Entry& e : colours) palette.push_back(e.colour);
  } else {
    // A key colour takes an entry only if the image contains it, which leaves more room for the
    // rest.
    for (Rgb k : kKeyColours)
      if (std::ranges::binary_search(colours, pack(k), {}, by_colour)) palette.push_back(k);
    // With two key colours present this is 3 (black plus two), and the median cut below may fill
    // the other 253 entries.
    first_shared = palette.size();
    Entries rest;
    for (const Entry& e : colours)
      if (!reserved(e.colour)) rest.push_back(e);
    for (Rgb c : median_cut(rest, 256 - first_shared)) palette.push_back(c);

    // A few k-means passes move the cut colours to the centres of the colours they stand for.
    const std::span<Rgb> shared(palette.begin() + first_shared, palette.end());
    // `shared` points into the palette itself, so the palette must not grow while it is in use.
    // Each pass assigns all colours using the old centres and only then moves them; a centre that
    // attracts no colour stays where it is.
    for (int pass = 0; pass < 4; ++pass) {
      std::vector<Entries> groups(shared.size());
      for (const Entry& e : rest) groups[nearest(e.colour, shared)].push_back(e);
      for (std::size_t p = 0; p < shared.size(); ++p)
        if (!groups[p].empty()) shared[p] = representative(groups[p]);
    }
  }

  // Every visible colour maps to an entry of exactly its colour or to the nearest shared one.
  std::vector<std::uint8_t> index_of(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = colours[i].colour;
    // In the exact case this search succeeds for each colour, so the nearest-colour branch, whose
    // start of 256 would lie past the palette, is not evaluated. In the shared case the key
    // colours are found here, and the fallback skips the reserved entries.
    const auto own = std::ranges::find(palette, c);
    index_of[i] = std::uint8_t(
        own != palette.end() ? own - palette.begin()
                             : first_shared + nearest(c, std::span(palette).subspan(first_shared)));
  }
  Indexed out;
  std::ranges::copy(palette, out.palette.begin());
  out.pixels.reserve(pixels.size());
  // The binary search cannot miss, because the histogram was built from these same pixels; only
  // black was left out, and it goes straight to index 0.
  for (Rgb c : pixels)
    out.pixels.push_back(c == kTransparent
                             ? 0
                             : index_of[std::ranges::lower_bound(colours, pack(c), {}, by_colour) -
                                        colours.begin()]);
  return out;
}

std::vector<std::uint8_t> encode_bmp(std::span<const Rgb> pixels, int width, int height,
                                     Depth depth) {
  // The sign tests come first, so the product is formed from positive sizes only. The loops below
  // index the pixels by width and height and rely on this match.
  if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * height)
    throw std::invalid_argument("bitmap size does not match its pixels");
  const bool palette = depth == Depth::Palette8;
  const int bits = palette ? 8 : 24;
  // Rows are padded to whole 32-bit words: 3 pixels take 9 bytes at 24 bits and are stored in 12.
  // The padding stays zero from the buffer's fill.
  const std::size_t stride = row_bytes(width, bits);
  const std::size_t offset = kFileHeader + kInfoHeader + (palette ? kPaletteBytes : 0);
  std::vector<std::uint8_t> b(offset + stride * height, 0);

  put16(b, 0, 'B' | 'M' << 8);
  put32(b, 2, std::uint32_t(b.size()));
  put32(b, 10, std::uint32_t(offset));
  put32(b, 14, kInfoHeader);
  put32(b, 18, std::uint32_t(width));
  put32(b, 22, std::uint32_t(height));  // positive: rows bottom-up
  put16(b, 26, 1);                      // planes
  put16(b, 28, std::uint32_t(bits));
  put32(b, 30, 0);  // BI_RGB
  put32(b, 34, std::uint32_t(stride * height));
  put32(b, 46, palette ? 256 : 0);  // colours used

  auto row = [&](int y) { return b.data() + offset + stride * std::size_t(height - 1 - y); };
  if (palette) {
    const Indexed q = quantise(pixels);
    for (std::size_t i = 0; i < 256; ++i) {
      const Rgb c = q.palette[i];
      std::uint8_t* e = b.data() + kFileHeader + kInfoHeader + 4 * i;
      e[0] = c.b, e[1] = c.g, e[2] = c.r;
    }
    for (int y = 0; y < height; ++y)
      std::copy_n(q.pixels.begin() + std::ptrdiff_t(y) * width, width, row(y));
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const Rgb c = pixels[std::size_t(y) * width + x];
        std::uint8_t* p = row(y) + 3 * x;
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
      }
  }
  return b;
}

std::vector<Rgb> decode_bmp(std::span<const std::uint8_t> file, int& width, int& height) {
  // Requiring both headers up front makes the fixed field offsets read below valid.
  if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M')
    throw std::invalid_argument("not a bitmap file");
  width = int(get32(file, 18));
  height = int(get32(file, 22));
  const int bits = file[28];
  const std::size_t offset = get32(file, 10), stride = row_bytes(width, bits);
  if ((bits != 8 && bits != 24) || offset + stride * height > file.size())
    throw std::invalid_argument("unsupported bitmap");
  std::vector<Rgb> out;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* r = file.data() + offset + stride * std::size_t(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      // An 8-bit pixel is an index into the 4-byte palette entries that start at byte 54, right
      // after the headers; a 24-bit pixel is its own three bytes. Either way p points at blue,
      // green, red.
      const std::uint8_t* p =
          bits == 8 ? file.data() + kFileHeader + kInfoHeader + 4 * r[x] : r + 3 * x;
      out.push_back({p[2], p[1], p[0]});
    }
  }
  return out;
}

std::vector<std::uint8_t> render(const Bitmap& bitmap) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  cairo_t* cr = cairo_create(surface);
  prepare(cr);
  bitmap.draw(cr);
  // A cairo context keeps its first error and ignores later drawing, so one check at the end
  // covers the surface, the context and the whole draw function. The status has to be read before
  // the context is destroyed.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::runtime_error(std::string("drawing ") + bitmap.name + ": " +
                             cairo_status_to_string(status));
  }
  // flatten copies the pixels out, so the surface can go before encoding starts.
  const std::vector<Rgb> pixels = flatten(surface);
  cairo_surface_destroy(surface);
  return encode_bmp(pixels, bitmap.width, bitmap.height, bitmap.depth);
}

}  // namespace art
