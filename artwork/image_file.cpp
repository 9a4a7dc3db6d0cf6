/*
 * Turns the bytes of a PNG or BMP file into a finished bitmap file, and reads the command-line
 * argument that names the file and its options. parse_image_spec fills the options that
 * image_bitmap later hands to convert_image, whose pixels go straight on to encode_bmp.
 * convert_image refuses unsuitable input from the header before it decodes anything, then settles
 * each pixel's colour or transparency in one pass. No state is kept between calls, and the checks
 * here report errors through one helper as std::invalid_argument.
 */
#include "artwork/image_file.h"

#include <charconv>
#include <memory>
#include <stdexcept>
#include <string>

#include "artwork/bmp_encoder.h"
#include "artwork/flatten.h"
#include "host/core/dib.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#include <stb_image.h>

namespace art {
namespace {

// Messages from convert_image start with a verb, such as "is too large", because the caller prints
// the file name in front of them.
[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument(what); }

std::optional<unsigned> parse_unsigned(std::string_view s, int base) {
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole text must be digits: "12x" stops early, an empty text has none and an overflow sets
  // ec. from_chars takes no 0x prefix, so callers strip it first.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<Rgb> parse_colour(std::string_view s) {
  if (s.starts_with('#')) s.remove_prefix(1);
  // The length is checked first, so short forms such as "#FFF" are refused. "FF8000" gives (255,
  // 128, 0).
  const auto v = s.size() == 6 ? parse_unsigned(s, 16) : std::nullopt;
  if (!v) return std::nullopt;
  return Rgb{std::uint8_t(*v >> 16), std::uint8_t(*v >> 8), std::uint8_t(*v)};
}

// Applies one option; false if the text is none.
bool apply_option(std::string_view option, ImageOptions& o) {
  if (option == "mask") return o.mask = true;
  if (option == "rgb24") return o.depth = Depth::Rgb24, true;
  if (option.starts_with("onto=")) {
    // A malformed colour throws instead of returning false, since false would make the caller take
    // the text as part of the file name.
    o.onto = parse_colour(option.substr(5));
    if (!o.onto)
      fail("onto= takes a colour as six hexadecimal digits RRGGBB, not \"" +
           std::string(option.substr(5)) + "\"");
    return true;
  }
  return false;
}

bool is_png(std::span<const std::uint8_t> f) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return f.size() >= 8 && std::equal(std::begin(kSignature), std::end(kSignature), f.begin());
}
bool is_bmp(std::span<const std::uint8_t> f) { return f.size() >= 2 && f[0] == 'B' && f[1] == 'M'; }

std::uint8_t blend(std::uint8_t c, std::uint8_t under, unsigned alpha) {
  // The weights add up to 255, so the result fits a byte; 127 rounds to the nearest value. 200
  // over 100 at alpha 128 is (25600 + 12700 + 127) / 255 = 150.
  return std::uint8_t((c * alpha + under * (255 - alpha) + 127) / 255);
}

}  // namespace

ImageSpec parse_image_spec(std::string_view argument) {
  // The first '=' ends the id, so the one in a later onto= does no harm.
  const std::size_t eq = argument.find('=');
  if (eq == std::string_view::npos)
    fail("expected ID=FILE[:options], got \"" + std::string(argument) + "\"");
  ImageSpec spec;
  const std::string_view id = argument.substr(0, eq);
  const auto number = id.starts_with("0x") || id.starts_with("0X")
                          ? parse_unsigned(id.substr(2), 16)
                          : parse_unsigned(id, 10);
  if (!number || *number < 1 || *number > 65535)
    fail("a bitmap id is a number from 1 to 65535 (decimal or 0x hexadecimal), not \"" +
         std::string(id) + "\"");
  spec.id = *number;
  // Options are taken from the end, so that a file name may hold a colon of its own.
  std::string_view file = argument.substr(eq + 1);
  // For "a.png:onto=202020:rgb24" this takes rgb24, then onto=, and leaves "a.png". The first text
  // that is no option ends the loop and stays in the name, as in "C:\art\a.png". If an option is
  // repeated, the leftmost is applied last and wins.
  for (std::size_t colon; (colon = file.rfind(':')) != std::string_view::npos;) {
    if (!apply_option(file.substr(colon + 1), spec.options)) break;
    file = file.substr(0, colon);
  }
  if (file.empty()) fail("no file named for bitmap " + std::string(id));
  spec.file = std::filesystem::path(file);
  return spec;
}

Picture convert_image(std::span<const std::uint8_t> file, const ImageOptions& options) {
  if (!is_png(file) && !is_bmp(file)) fail("is neither a PNG nor a BMP image");
  const char* kind = is_png(file) ? "PNG" : "BMP";
  int w = 0, h = 0, channels = 0;
  // stb_image takes the length as an int, so a larger size must be refused before the casts below.
  if (file.size() > std::size_t(std::numeric_limits<int>::max())) fail("is too large");
  // This reads only the image's header, so an oversized picture is turned away before memory for
  // its pixels is allocated.
  if (!stbi_info_from_memory(file.data(), int(file.size()), &w, &h, &channels))
    fail(std::string("is not a ") + kind + " image that can be read: " + stbi_failure_reason());
  if (w > core::kMaxBitmapSide || h > core::kMaxBitmapSide)
    fail(std::to_string(w) + " x " + std::to_string(h) +
         " pixels is larger than a bitmap may be (" + std::to_string(core::kMaxBitmapSide) +
         " a side)");
  // Two channels are grey with alpha, four are RGB with alpha.
  const bool has_alpha = channels == 2 || channels == 4;
  if (options.mask && !has_alpha)
    fail("has no alpha channel to make a mask from: save it with transparency");
  if (options.onto && !has_alpha)
    fail("has no alpha channel: onto= has no edges to blend (leave it out)");
  // Asking for 4 channels gives every image the same RGBA layout, while `channels` still reports
  // the file's own count. The pointer frees the pixels on every way out, exceptions included.
  const std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
      stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 4), stbi_image_free);
  if (!rgba) fail(std::string("is a damaged ") + kind + " image: " + stbi_failure_reason());

  Picture out{w, h, {}};
  out.pixels.reserve(std::size_t(w) * h);
  for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
    const stbi_uc* p = rgba.get() + 4 * i;
    const unsigned alpha = has_alpha ? p[3] : 255;
    Rgb c{p[0], p[1], p[2]};
    if (options.mask) {
      out.pixels.push_back(alpha < kVisibleAlpha ? kTransparent : Rgb{1, 1, 1});
      continue;
    }
    if (!has_alpha) {  // as the simulator shows it: black is already the transparent colour
      out.pixels.push_back(c);
      continue;
    }
    if (alpha < kVisibleAlpha) {
      out.pixels.push_back(kTransparent);
      continue;
    }
    // The decoded colours are not premultiplied, so without onto= they are kept as they are, with
    // no division as in flatten.
    if (options.onto)
      c = {blend(c.r, options.onto->r, alpha), blend(c.g, options.onto->g, alpha),
           blend(c.b, options.onto->b, alpha)};
    // The black test comes after blending, because a blend can itself end in pure black.
    out.pixels.push_back(c == kTransparent ? Rgb{1, 1, 1} : c);
  }
  // Opaque everywhere, with pure black corners: a background layer of black, kept.
  const stbi_uc* pixels = rgba.get();
  const std::size_t n = std::size_t(w) * h;
  bool opaque = has_alpha && !options.mask;
  // The scan stops at the first pixel that is not fully opaque.
  for (std::size_t i = 0; opaque && i < n; ++i) opaque = pixels[4 * i + 3] == 255;
  auto black = [&](std::size_t i) {
    return pixels[4 * i] == 0 && pixels[4 * i + 1] == 0 && pixels[4 * i + 2] == 0;
  };
  // The decoded pixels are tested, since in out.pixels black has already become (1, 1, 1). For 4 x
  // 3 pixels the corners are 0, 3, 8 and 11.
  if (opaque && black(0) && black(std::size_t(w) - 1) && black(n - std::size_t(w)) && black(n - 1))
    out.note =
        "its alpha channel is opaque everywhere and its corners are pure black, which then "
        "shows (as (1, 1, 1)) instead of being transparent: erase the background to "
        "transparent, or save the file without alpha";
  return out;
}

std::vector<std::uint8_t> image_bitmap(std::span<const std::uint8_t> file,
                                       const ImageOptions& options, std::string* note) {
  const Picture p = convert_image(file, options);
  if (note) *note = p.note;
  // A mask holds just two colours, which a palette stores exactly, so it is written with 8 bits
  // even when rgb24 was given.
  return encode_bmp(p.pixels, p.width, p.height, options.mask ? Depth::Palette8 : options.depth);
}

}  // namespace art
