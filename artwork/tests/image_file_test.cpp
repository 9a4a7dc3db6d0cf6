#include "artwork/image_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "artwork/bmp_encoder.h"
#include "host/core/dark_edges.h"
#include "host/core/text.h"

namespace art {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A PNG file written by libpng: `rows` holds the samples of each pixel as the colour type lays
// them out (one index, grey, grey+alpha, RGB or RGBA), top row first.
struct PngSpec {
  int width, height, colour_type;
  Bytes samples;
  std::vector<png_color> palette = {};
  Bytes transparency = {};  // alpha of the first palette entries (tRNS)
};

Bytes png_file(const PngSpec& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed to write the test image");
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, s.colour_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.transparency.empty())
    png_set_tRNS(png, info, s.transparency.data(), int(s.transparency.size()), nullptr);
  png_write_info(png, info);
  const std::size_t stride = s.samples.size() / std::size_t(s.height);
  for (int y = 0; y < s.height; ++y) png_write_row(png, s.samples.data() + stride * std::size_t(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes rgba_png(int w, int h, const Bytes& rgba) {
  return png_file({w, h, PNG_COLOR_TYPE_RGB_ALPHA, rgba});
}

// The bitmap file as the workbench decodes it.
core::RgbImage shown(const Bytes& image, const ImageOptions& options = {}) {
  return decode_bmp(image_bitmap(image, options));
}

std::string error_of(const Bytes& image, const ImageOptions& options = {}) {
  try {
    image_bitmap(image, options);
  } catch (const std::invalid_argument& e) { return e.what(); }
  return "(accepted)";
}

// One row of edge pixels of a white shape on nothing: its alpha falls from opaque to clear.
// Left as they are, visible edge pixels keep the shape's colour (no dark halo); blended onto the
// colour the art lies on, they fade into that colour; less than half opaque is transparent.
TEST(ImageFile, AlphaEdgesKeepTheirColourOrFadeIntoTheColourUnderThem) {
  const Bytes row = {255, 255, 255, 255, 255, 255, 255, 200, 255, 255, 255, 128, 255, 255,
                     255, 127, 200, 30,  30,  0,   0,   0,   0,   255, 0,   0,   0,   160};
  const Bytes png = rgba_png(7, 1, row);
  struct Case {
    const char* name;
    ImageOptions options;
    std::vector<Rgb> expected;
  };
  const std::vector<Rgb> as_drawn = {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                     {0, 0, 0},       {1, 1, 1},       {1, 1, 1}};
  const Case cases[] = {
      {"as drawn, 8-bit", {}, as_drawn},
      {"as drawn, 24-bit", {.depth = Depth::Rgb24}, as_drawn},
      {"onto a dial grey",
       {.onto = Rgb{40, 50, 60}},
       {{255, 255, 255},
        {209, 211, 213},
        {148, 153, 158},
        {0, 0, 0},
        {0, 0, 0},
        {1, 1, 1},
        {15, 19, 22}}},
  };
  for (const Case& c : cases) {
    const core::RgbImage image = shown(png, c.options);
    ASSERT_EQ(image.width, 7) << c.name;
    ASSERT_EQ(image.height, 1) << c.name;
    EXPECT_EQ(image.pixels, c.expected) << c.name;
  }
}

// A mask from alpha: visible pixels show the sprite (1, 1, 1), the rest hide it (pure black),
// whatever their colour.
TEST(ImageFile, MaskFromAlpha) {
  const Bytes rgba = {
      0,   0,   0,   0,   9, 9, 9, 255, 200, 0,  0,  130, 0, 0, 0, 255,
      255, 255, 255, 127, 1, 2, 3, 128, 50,  60, 70, 10,  0, 0, 0, 0,
  };
  const core::RgbImage mask = shown(rgba_png(4, 2, rgba), {.mask = true});
  const Rgb h{0, 0, 0}, s{1, 1, 1};
  EXPECT_EQ(mask.pixels, (std::vector<Rgb>{h, s, s, s, h, s, h, h}));
  // A palette's transparency is alpha too.
  const Bytes palette = png_file({3,
                                  1,
                                  PNG_COLOR_TYPE_PALETTE,
                                  {0, 1, 2},
                                  {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
                                  {255, 0, 200}});
  EXPECT_EQ(shown(palette, {.mask = true}).pixels, (std::vector<Rgb>{s, h, s}));
  EXPECT_EQ(shown(palette).pixels, (std::vector<Rgb>{{10, 20, 30}, h, {70, 80, 90}}));
}

// Every kind of input: palette, grey and RGB PNGs and 8- and 24-bit BMPs without alpha come out
// as the simulator shows them (pure black stays transparent, every other colour exact).
TEST(ImageFile, PaletteGreyRgbPngsAndBmpsWithoutAlpha) {
  const std::vector<Rgb> colours = {{0, 0, 0}, {1, 1, 1}, {250, 170, 20}, {54, 56, 59}};
  Bytes rgb;
  for (Rgb c : colours) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  struct Case {
    const char* name;
    Bytes file;
    std::vector<Rgb> expected;
  };
  const Case cases[] = {
      {"8-bit palette PNG",
       png_file({4,
                 1,
                 PNG_COLOR_TYPE_PALETTE,
                 {3, 2, 1, 0},
                 {{0, 0, 0}, {1, 1, 1}, {250, 170, 20}, {54, 56, 59}}}),
       {colours[3], colours[2], colours[1], colours[0]}},
      {"grey PNG",
       png_file({3, 1, PNG_COLOR_TYPE_GRAY, {0, 128, 255}}),
       {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}},
      {"24-bit PNG", png_file({2, 2, PNG_COLOR_TYPE_RGB, rgb}), colours},
      {"8-bit BMP", encode_bmp(colours, 2, 2, Depth::Palette8), colours},
      {"24-bit BMP", encode_bmp(colours, 4, 1, Depth::Rgb24), colours},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.file).pixels, c.expected) << c.name;
    EXPECT_EQ(shown(c.file, {.depth = Depth::Rgb24}).pixels, c.expected) << c.name;
  }
  // A grey image with alpha follows the alpha rule.
  EXPECT_EQ(shown(png_file({2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {90, 255, 0, 100}})).pixels,
            (std::vector<Rgb>{{90, 90, 90}, {0, 0, 0}}));
}

// More than 255 colours are quantised exactly as the renderer quantises its drawings.
TEST(ImageFile, ManyColoursQuantisedAsTheArtworkIs) {
  const int w = 40, h = 30;
  std::vector<Rgb> pixels;
  Bytes rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c{std::uint8_t(6 * x), std::uint8_t(8 * y), std::uint8_t(x * y % 256)};
      pixels.push_back(c == kTransparent ? Rgb{1, 1, 1} : c);
      rgb.insert(rgb.end(), {c.r, c.g, c.b, 255});
    }
  EXPECT_EQ(image_bitmap(rgba_png(w, h, rgb), {}), encode_bmp(pixels, w, h, Depth::Palette8));
  EXPECT_EQ(image_bitmap(rgba_png(w, h, rgb), {.depth = Depth::Rgb24}),
            encode_bmp(pixels, w, h, Depth::Rgb24));
}

// A white disc with a soft edge, saved with alpha, comes out with no dark halo as the check
// sees it; the same disc saved over black without alpha, as an editor flattens it, has one.
// Art painted on a black layer and saved with an alpha channel opaque everywhere: its black
// shows as (1, 1, 1), and the author is told; art with transparency, or without alpha, is not.
TEST(ImageFile, AnOpaqueAlphaChannelOverBlackIsNoted) {
  // A lamp in the middle of a 3 x 3 picture, on black.
  Bytes on_black, on_nothing, rgb;
  for (int i = 0; i < 9; ++i) {
    const Bytes c = i == 4 ? Bytes{250, 60, 30} : Bytes{0, 0, 0};
    on_black.insert(on_black.end(), {c[0], c[1], c[2], 255});
    on_nothing.insert(on_nothing.end(), {c[0], c[1], c[2], std::uint8_t(i == 4 ? 255 : 0)});
    rgb.insert(rgb.end(), c.begin(), c.end());
  }
  std::string note;
  image_bitmap(rgba_png(3, 3, on_black), {}, &note);
  EXPECT_NE(note.find("opaque everywhere and its corners are pure black"), std::string::npos)
      << note;
  EXPECT_EQ(shown(rgba_png(3, 3, on_black)).pixels[0], (Rgb{1, 1, 1}));
  for (const Bytes& file :
       {rgba_png(3, 3, on_nothing), png_file({3, 3, PNG_COLOR_TYPE_RGB, rgb})}) {
    note = "?";
    image_bitmap(file, {}, &note);
    EXPECT_EQ(note, "");
    EXPECT_EQ(shown(file).pixels[0], (Rgb{0, 0, 0}));
  }
}

TEST(ImageFile, AlphaEdgesShowNoHaloWhereEdgesFlattenedOntoBlackDo) {
  const int size = 36;
  Bytes rgba, over_black;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int in = 0;
      for (int s = 0; s < 64; ++s)
        in += std::hypot(x + (s % 8 + 0.5) / 8 - 18, y + (s / 8 + 0.5) / 8 - 18) < 14;
      const auto alpha = std::uint8_t(in * 255 / 64);
      rgba.insert(rgba.end(), {240, 240, 236, alpha});
      const auto c = [&](int v) { return std::uint8_t(v * in / 64); };
      over_black.insert(over_black.end(), {c(240), c(240), c(236)});
    }
  EXPECT_FALSE(core::dark_edges(shown(rgba_png(size, size, rgba))).halo());
  EXPECT_FALSE(
      core::dark_edges(shown(rgba_png(size, size, rgba), {.onto = Rgb{24, 24, 26}})).halo());
  EXPECT_TRUE(
      core::dark_edges(shown(png_file({size, size, PNG_COLOR_TYPE_RGB, over_black}))).halo());
}

TEST(ImageFile, BadFilesAreRefusedSayingWhy) {
  const Bytes png = png_file({2, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}});
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  Bytes damaged = png;
  for (std::size_t i = 40; i < damaged.size() - 12; ++i) damaged[i] ^= 0x5a;  // inside IDAT
  Bytes wide = png_file({9000, 1, PNG_COLOR_TYPE_GRAY, Bytes(9000, 7)});
  struct Case {
    const char* name;
    Bytes file;
    ImageOptions options;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, {}, "is neither a PNG nor a BMP image"},
      {"text", text, {}, "is neither a PNG nor a BMP image"},
      {"truncated",
       Bytes(png.begin(), png.begin() + 20),
       {},
       "is not a PNG image that can be read"},
      {"damaged", damaged, {}, "is a damaged PNG image"},
      {"BMP header only", {'B', 'M', 0, 0}, {}, "is not a BMP image that can be read"},
      {"too wide", wide, {}, "9000 x 1 pixels is larger than a bitmap may be (8192 a side)"},
      {"mask without alpha", png, {.mask = true}, "has no alpha channel to make a mask from"},
      {"onto without alpha", png, {.onto = Rgb{1, 2, 3}}, "onto= has no edges to blend"},
  };
  for (const Case& c : cases)
    EXPECT_NE(error_of(c.file, c.options).find(c.message), std::string::npos)
        << c.name << ": " << error_of(c.file, c.options);
}

TEST(ImageFile, ArgumentsNameIdFileAndOptions) {
  const ImageSpec a = parse_image_spec("0x201=art/window.png:mask");
  EXPECT_EQ(a.id, 0x201u);
  EXPECT_EQ(a.file, "art/window.png");
  EXPECT_TRUE(a.options.mask);
  const ImageSpec b = parse_image_spec("300=a:b.png:onto=#1A2b3C:rgb24");
  EXPECT_EQ(b.id, 300u);
  EXPECT_EQ(b.file, "a:b.png");  // a colon that starts no option belongs to the name
  EXPECT_FALSE(b.options.mask);
  EXPECT_EQ(b.options.onto, (Rgb{0x1a, 0x2b, 0x3c}));
  EXPECT_EQ(b.options.depth, Depth::Rgb24);
  for (const char* bad : {"face.png", "0=face.png", "65536=face.png", "0x=face.png", "x1=f.png",
                          "5=", "5=:mask", "5=face.png:onto=12345", "5=face.png:onto=gg0000"})
    EXPECT_THROW(parse_image_spec(bad), std::invalid_argument) << bad;
}

// The program: files and resource script in the output folder as the renderer writes them, and
// a bad file named in its message with exit status 1.
TEST(ImageFile, GaugeImagesWritesBitmapsAndTheirResourceScript) {
  namespace fs = std::filesystem;
  // A folder of this process's own: other builds on the machine run this test too.
  const fs::path dir =
      fs::path(testing::TempDir()) / ("gauge_images_test." + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "art");
  auto put = [&](const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  put(dir / "art/face.png", png_file({2, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}}));
  put(dir / "art/window.png", rgba_png(1, 2, {9, 9, 9, 255, 0, 0, 0, 0}));
  put(dir / "art/notes.png", {'n', 'o'});
  auto run = [&](const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && '" GAUGE_IMAGES "' " + args + " 2>'" +
                                (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(run("out 0x100=art/face.png 257=art/window.png:mask"), 0);
  const fs::path out = fs::absolute(dir / "out");
  EXPECT_EQ(core::read_file((out / "bitmaps.rc").string()),
            "256 BITMAP \"" + (out / "face.bmp").string() + "\"\n257 BITMAP \"" +
                (out / "window_mask.bmp").string() + "\"\n");
  const auto face = core::read_file((out / "face.bmp").string());
  ASSERT_TRUE(face);
  EXPECT_EQ(decode_bmp(Bytes(face->begin(), face->end())).pixels,
            (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}}));
  const auto window = core::read_file((out / "window_mask.bmp").string());
  EXPECT_EQ(decode_bmp(Bytes(window->begin(), window->end())).pixels,
            (std::vector<Rgb>{{1, 1, 1}, {0, 0, 0}}));

  struct Case {
    const char* args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"out 5=art/notes.png", 1, "gauge_images: art/notes.png: is neither a PNG nor a BMP image\n"},
      {"out 5=art/none.png", 1, "gauge_images: art/none.png: cannot read the file\n"},
      {"out 5=art/face.png 6=art/face.png", 1,
       "gauge_images: two bitmaps would be written as face.bmp\n"},
      {"out 5=art/face.png 5=art/window.png", 1, "gauge_images: bitmap id 5 is given twice\n"},
      {"out face.png", 2, "gauge_images: expected ID=FILE[:options], got \"face.png\"\n"},
      {"out", 2, "usage: gauge_images OUTDIR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.args;
    EXPECT_EQ(core::read_file((dir / "err.txt").string()).value_or("").rfind(c.message, 0), 0u)
        << c.args << ": " << core::read_file((dir / "err.txt").string()).value_or("");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace art
