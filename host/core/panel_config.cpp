#include "host/core/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "host/core/variables.h"

namespace core {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view strip_comment(std::string_view line) {
  size_t cut = std::min(line.find("//"), line.find(';'));
  return cut == std::string_view::npos ? line : line.substr(0, cut);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    size_t end = s.find(sep, start);
    out.push_back(trim(s.substr(start, end - start)));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

std::optional<int> whole(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// "Module!Gauge, x, y[, w[, h]]"
PanelGauge parse_gauge(std::string_view key, std::string_view value, int line, const std::string& where) {
  auto fail = [&](const std::string& why) -> PanelGauge {
    throw InputError(where + std::string(key) + ": " + why);
  };
  auto fields = split(value, ',');
  PanelGauge g;
  g.line = line;
  g.key = std::string(key);
  std::string_view name = fields[0];
  size_t bang = name.find('!');
  g.module = std::string(trim(name.substr(0, bang)));
  if (bang != std::string_view::npos) g.gauge = std::string(trim(name.substr(bang + 1)));
  if (g.module.empty()) return fail("no module named before the position");
  if (fields.size() < 3) return fail("expected MODULE!GAUGE, x, y[, width[, height]]");
  if (fields.size() > 5) return fail("too many fields");
  int numbers[4] = {};
  for (size_t i = 1; i < fields.size(); ++i) {
    auto n = whole(fields[i]);
    if (!n) return fail("malformed number \"" + std::string(fields[i]) + "\"");
    numbers[i - 1] = *n;
  }
  g.x = numbers[0];
  g.y = numbers[1];
  if (fields.size() > 3) g.width = numbers[2];
  if (fields.size() > 4) g.height = numbers[3];
  if ((g.width && *g.width <= 0) || (g.height && *g.height <= 0) ||
      (g.width && *g.width > 16384) || (g.height && *g.height > 16384))
    return fail("width and height must be 1 to 16384");
  return g;
}

}  // namespace

PanelConfig parse_panel_config(std::string_view text, const std::string& name) {
  PanelConfig config;
  std::vector<std::pair<std::string, std::string>> titles;  // WindowNN, title
  std::string section;
  PanelWindow* window = nullptr;
  std::istringstream in{std::string(text)};
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string_view line = trim(strip_comment(raw));
    if (line.empty()) continue;
    std::string where = name + ":" + std::to_string(number) + ": ";
    if (line.front() == '[') {
      if (line.back() != ']') throw InputError(where + "section name without its closing ]");
      section = lower(trim(line.substr(1, line.size() - 2)));
      window = nullptr;
      // A window section: "window" and a number.
      if (section.size() > 6 && section.starts_with("window") &&
          std::all_of(section.begin() + 6, section.end(), ::isdigit)) {
        config.windows.push_back({});
        window = &config.windows.back();
        window->section = std::string(trim(line.substr(1, line.size() - 2)));
      }
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;  // not a key: ignored like any unknown line
    std::string key = lower(trim(line.substr(0, eq)));
    std::string_view value = trim(line.substr(eq + 1));
    if (section == "window titles") {
      titles.emplace_back(key, std::string(value));
      continue;
    }
    if (!window) continue;
    if (key.starts_with("gauge") && key.size() > 5 &&
        std::all_of(key.begin() + 5, key.end(), ::isdigit)) {
      window->gauges.push_back(parse_gauge(trim(line.substr(0, eq)), value, number, where));
    } else if (key == "size_mm") {
      auto parts = split(value, ',');
      auto w = whole(parts[0]);
      auto h = parts.size() > 1 ? whole(parts[1]) : std::nullopt;
      if (!w || *w <= 0 || *w > 16384 || (parts.size() > 1 && (!h || *h <= 0 || *h > 16384)))
        throw InputError(where + "size_mm: expected WIDTH[, HEIGHT] of 1 to 16384");
      window->width = *w;
      window->height = h;
    } else if (key == "file" || key == "file_1024") {
      if (window->background.empty() || key == "file") window->background = std::string(value);
    }
  }
  for (auto& w : config.windows)
    for (const auto& [key, title] : titles)
      if (key == lower(w.section)) w.title = title;
  return config;
}

PanelConfig load_panel_config(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot read the panel file");
  std::ostringstream text;
  text << in.rdbuf();
  return parse_panel_config(text.str(), path);
}

PanelRect place(const PanelGauge& g, int natural_width, int natural_height) {
  int w = g.width.value_or(natural_width);
  int h = g.height ? *g.height
                   : std::max(1, int(std::lround(double(w) * natural_height / std::max(1, natural_width))));
  return {g.x, g.y, w, h};
}

}  // namespace core
