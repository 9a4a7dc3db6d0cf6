#include "artwork/quantise.h"

#include <algorithm>
#include <limits>

namespace art {
namespace {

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
  std::uint64_t sum[3] = {}, total = 0;
  const Entry* most = &group.front();
  for (const Entry& e : group) {
    for (int a = 0; a < 3; ++a) sum[a] += std::uint64_t(channel(e.colour, a)) * e.count;
    total += e.count;
    if (e.count > most->count) most = &e;
  }
  auto mean = [&](int a) { return std::uint8_t((sum[a] + total / 2) / total); };
  const Rgb c{mean(0), mean(1), mean(2)};
  return reserved(c) ? most->colour : c;
}

struct Box {
  std::size_t begin, end;
  double error = 0;  // weighted sum of squared distances from the mean
  int axis = 0;      // the channel with the largest spread
};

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
    const double sse = double(s2[a]) - double(s[a]) * double(s[a]) / double(n);
    box.error += sse;
    if (sse > widest) widest = sse, box.axis = a;
  }
}

// Median cut: split the box with the largest error at the weighted median of its widest channel
// until there are `count` boxes.
std::vector<Rgb> median_cut(Entries& colours, std::size_t count) {
  std::vector<Box> boxes{{0, colours.size()}};
  measure(boxes[0], colours);
  while (boxes.size() < count) {
    Box* worst = nullptr;
    for (Box& b : boxes)
      if (b.end - b.begin >= 2 && b.error > 0 && (!worst || b.error > worst->error)) worst = &b;
    if (!worst) break;
    const int axis = worst->axis;
    std::sort(colours.begin() + worst->begin, colours.begin() + worst->end,
              [axis](const Entry& x, const Entry& y) {
                const int cx = channel(x.colour, axis), cy = channel(y.colour, axis);
                return cx != cy ? cx < cy : pack(x.colour) < pack(y.colour);
              });
    std::uint64_t total = 0, run = 0;
    for (std::size_t i = worst->begin; i < worst->end; ++i) total += colours[i].count;
    std::size_t cut = worst->begin + 1;
    for (std::size_t i = worst->begin; i + 1 < worst->end; ++i) {
      run += colours[i].count;
      cut = i + 1;
      if (2 * run >= total) break;
    }
    Box upper{cut, worst->end};
    worst->end = cut;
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

}  // namespace

Indexed quantise(std::span<const Rgb> pixels) {
  const Entries colours = histogram(pixels);
  std::vector<Rgb> palette{kTransparent};
  std::size_t first_shared = 256;  // entries from here on stand for other colours too
  if (colours.size() < 256) {
    for (const Entry& e : colours) palette.push_back(e.colour);
  } else {
    for (Rgb k : kKeyColours)
      if (std::ranges::binary_search(colours, pack(k), {}, by_colour)) palette.push_back(k);
    first_shared = palette.size();
    Entries rest;
    for (const Entry& e : colours)
      if (!reserved(e.colour)) rest.push_back(e);
    for (Rgb c : median_cut(rest, 256 - first_shared)) palette.push_back(c);

    // A few k-means passes move the cut colours to the centres of the colours they stand for.
    const std::span<Rgb> shared(palette.begin() + first_shared, palette.end());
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
    const auto own = std::ranges::find(palette, c);
    index_of[i] = std::uint8_t(
        own != palette.end() ? own - palette.begin()
                             : first_shared + nearest(c, std::span(palette).subspan(first_shared)));
  }
  Indexed out;
  std::ranges::copy(palette, out.palette.begin());
  out.pixels.reserve(pixels.size());
  for (Rgb c : pixels)
    out.pixels.push_back(c == kTransparent
                             ? 0
                             : index_of[std::ranges::lower_bound(colours, pack(c), {}, by_colour) -
                                        colours.begin()]);
  return out;
}

}  // namespace art
