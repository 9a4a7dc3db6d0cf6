// gaugebench new NAME [DIR] [--art code|images]: a starter gauge that builds with the gauge kit
// as it is and passes the check. Its files are the templates of host/cli/starter/, compiled in;
// with images for art, the bitmaps are drawn here.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string_view>

#include "host/cli/cli.h"
#include "host/cli/starter.h"
#include "host/core/png.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// ---- The starter's bitmaps, drawn --------------------------------------------------------
//
// Shapes painted in order over 4 x 4 samples a pixel, written as PNG files with alpha: a pixel's
// alpha is the part of its samples covered, its colour that of the covered samples alone, as
// image editors save anti-aliased art.

struct Paint {
  core::Rgb colour;
  // True where the sample (x, y) lies inside the shape.
  bool (*inside)(const void* shape, double x, double y);
  const void* shape;
};

struct Disc {
  double cx, cy, r_in, r_out;  // a ring, or a disc for r_in 0
};
struct Bar {
  double x0, y0, x1, y1, half_width;  // a stroke with round ends
};
struct RoundBox {
  double x, y, w, h, r;
};

bool in_disc(const void* s, double x, double y) {
  const auto& d = *static_cast<const Disc*>(s);
  const double r = std::hypot(x - d.cx, y - d.cy);
  return r >= d.r_in && r <= d.r_out;
}
bool in_bar(const void* s, double x, double y) {
  const auto& b = *static_cast<const Bar*>(s);
  const double dx = b.x1 - b.x0, dy = b.y1 - b.y0;
  const double t = std::clamp(((x - b.x0) * dx + (y - b.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - b.x0 - t * dx, y - b.y0 - t * dy) <= b.half_width;
}
bool in_round_box(const void* s, double x, double y) {
  const auto& b = *static_cast<const RoundBox*>(s);
  const double qx = std::max(std::abs(x - b.x - b.w / 2) - (b.w / 2 - b.r), 0.0);
  const double qy = std::max(std::abs(y - b.y - b.h / 2) - (b.h / 2 - b.r), 0.0);
  return std::hypot(qx, qy) <= b.r;
}

core::Image paint(int width, int height, const std::vector<Paint>& paints) {
  constexpr int kSamples = 4;
  core::Image img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int covered = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = x + (sx + 0.5) / kSamples, py = y + (sy + 0.5) / kSamples;
          const Paint* top = nullptr;
          for (const Paint& p : paints)
            if (p.inside(p.shape, px, py)) top = &p;
          if (!top) continue;
          ++covered, r += top->colour.r, g += top->colour.g, b += top->colour.b;
        }
      if (covered)
        img.pixels[size_t(y) * width + x] = core::pack(r / covered, g / covered, b / covered,
                                                       255 * covered / (kSamples * kSamples));
    }
  return img;
}

// The face of the starter's geometry header: a 161-pixel plate, a bezel, a dark dial and a mark
// every 10 % from 0 at 135 degrees (lower left) clockwise over 270 degrees, where its
// calibration marks put the needle.
core::Image starter_face() {
  constexpr double c = 80.5;
  const RoundBox plate{0.5, 0.5, 160, 160, 12};
  const Disc bezel{c, c, 68, 76}, dial{c, c, 0, 68};
  std::vector<Bar> ticks;
  for (int percent = 0; percent <= 100; percent += 10) {
    const double a = (135 + 2.7 * percent) * std::numbers::pi / 180;
    const double inner = percent % 50 == 0 ? 52 : 57, half = percent % 50 == 0 ? 1.2 : 0.7;
    ticks.push_back({c + inner * std::cos(a), c + inner * std::sin(a), c + 64 * std::cos(a),
                     c + 64 * std::sin(a), half});
  }
  std::vector<Paint> paints{{{54, 56, 59}, in_round_box, &plate},
                            {{34, 35, 38}, in_disc, &bezel},
                            {{24, 24, 26}, in_disc, &dial}};
  for (const Bar& t : ticks) paints.push_back({{238, 238, 232}, in_bar, &t});
  return paint(161, 161, paints);
}

// The needle: pointing right from its hub at (16, 6) of a 72 x 13 bitmap.
core::Image starter_needle() {
  const Bar pointer{6.5, 6.5, 69.5, 6.5, 1.7};
  const Disc hub{16.5, 6.5, 0, 4.5};
  return paint(72, 13, {{{238, 238, 232}, in_bar, &pointer}, {{90, 90, 94}, in_disc, &hub}});
}

// ---- The starter's text ---------------------------------------------------------------------

// The template with its placeholders filled in, and the lines marked for one kind of art only
// ("#code#", "#images#" at the start) kept for that art, unmarked.
std::string fill(std::string_view text, std::string_view art,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    bool keep = true;
    for (auto [kind, mark] : {std::pair<std::string_view, std::string_view>{"code", "#code#"},
                              {"images", "#images#"}}) {
      if (line.starts_with(mark)) {
        keep = kind == art;
        line.remove_prefix(mark.size());
      }
    }
    if (keep) out += line;
  }
  for (const auto& [key, value] : values)
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
      out.replace(at, key.size(), value);
  return out;
}

// This program's folder, as the user writes it: a Linux path under Wine.
std::string own_folder() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string folder = core::folder_of(std::string(self, length));
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version");
  if (wine && folder.size() >= 2 && (folder[0] == 'Z' || folder[0] == 'z') && folder[1] == ':') {
    folder = folder.substr(2);
    std::replace(folder.begin(), folder.end(), '\\', '/');
  }
  return folder;
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) throw core::InputError(path.string() + ": cannot write it");
}

// A path as one word of a shell command: quoted when it holds anything but the plain
// characters of a path (a space, say).
std::string shell_word(const std::string& path) {
  const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:=@%", c);
  });
  if (plain && !path.empty()) return path;
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

int new_gauge(const Options& o) {
  if (o.positional.size() > 2)
    throw UsageError("new takes 1 or 2 arguments, not " + std::to_string(o.positional.size()) +
                     ": NAME [DIR]");
  const std::string& name = o.positional[0];
  const bool identifier =
      !name.empty() && name.size() <= 64 && std::isalpha(static_cast<unsigned char>(name[0])) &&
      std::all_of(name.begin(), name.end(),
                  [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
  std::string ns;
  for (char c : name) ns += char(std::tolower(static_cast<unsigned char>(c)));
  if (!identifier)
    throw UsageError("the gauge's name " + core::quote(name) +
                     " is not a letter followed by letters, digits and underscores (at most 64)");
  for (const char* taken : {"gauge", "art", "std", "core", "cli", "host"})
    if (ns == taken)
      throw UsageError("the gauge's name " + core::quote(name) + " is taken by the framework");
  if (o.art != "code" && o.art != "images")
    throw UsageError("--art takes code or images, not " + core::quote(o.art));

  const fs::path dir = o.positional.size() == 2 ? fs::path(o.positional[1]) : fs::path(name);
  std::error_code error;
  if (fs::exists(dir, error) && !(fs::is_directory(dir, error) && fs::is_empty(dir, error)))
    throw core::InputError(dir.string() + ": already there and not an empty folder; new writes a " +
                           "gauge into a new or empty folder: name another (new NAME DIR)");

  // The kit the starter builds with: the folder above this program's in the kit, else the kit
  // beside it in dist/.
  const std::string folder = own_folder();
  const bool windows_paths = folder.find('\\') != std::string::npos;
  std::string kit = core::folder_of(folder);
  if (!fs::exists(fs::path(kit) / "GaugeKitConfig.cmake")) kit = core::join_path(folder, "kit");
  const std::string bench =
      core::join_path(folder, windows_paths ? "gaugebench.exe" : "gaugebench");
  const std::string with_xvfb = core::join_path(core::join_path(kit, "bin"), "with-xvfb.sh");
  // The README's commands are for a Linux shell, or as they are for Windows.
  auto word = [&](const std::string& path) { return windows_paths ? path : shell_word(path); };

  for (const StarterFile& f : kStarterFiles) {
    std::string file = f.name;
    if (file == "artwork.cpp" && o.art != "code") continue;
    if (file == "geometry.h") file = name + ".h";
    write_file(dir / file, fill(f.text, o.art,
                                {{"@NAME@", name},
                                 {"@NS@", ns},
                                 {"@KIT@", word(kit)},
                                 {"@BENCH@", word(bench)},
                                 {"@WITH_XVFB@", word(with_xvfb)}}));
  }
  if (o.art == "images") {
    fs::create_directories(dir / "images");
    core::write_png((dir / "images" / "face.png").string(), starter_face());
    core::write_png((dir / "images" / "needle.png").string(), starter_needle());
  }
  std::cout << "a starter gauge " << name << " in " << dir.string() << " (art: " << o.art
            << "); its README.md says how to build, check and view it\n";
  return 0;
}

}  // namespace cli
