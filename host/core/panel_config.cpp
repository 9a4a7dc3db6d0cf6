/*
 * Turns the text of a panel file into windows of gauges, gathering problems on the way instead of
 * throwing. One pass over the lines tracks the current section and hands each gauge line to a
 * field parser. Titles and background names are held aside until the pass ends, because they may
 * depend on lines in any order. Only an unreadable file or a failed window lookup throws. The last
 * function turns a parsed gauge into a rectangle once its natural size is known.
 */
#include "host/core/panel_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "host/core/paths.h"
#include "host/core/text.h"

namespace core {

namespace {

// The keys of a window section the simulator knows besides the gauge lines; only some of them
// matter to the workbench, the others are accepted without a word.
// clang-format off
constexpr std::array kWindowKeys = {
    "file", "file_1024", "file_1280", "file_1600", "size_mm", "pixel_size", "position",
    "visible", "ident", "window_size_ratio", "window_pos", "window_size", "zorder", "type",
    "background_color", "nomenu", "sizeable", "child_3d", "render_3d_window", "alpha_blend",
    "transparent", "no_luminous", "hidden", "nodefault",
};
// clang-format on

std::string_view strip_comment(std::string_view line) {
  // npos is the largest size_t, so the minimum is the earlier marker, or npos when neither occurs.
  // Nothing quotes a marker: a ";" inside a gauge's parameters cuts them there too.
  size_t cut = std::min(line.find("//"), line.find(';'));
  return cut == std::string_view::npos ? line : line.substr(0, cut);
}

// At most `limit` fields: the last one holds the rest of the text, separators included.
std::vector<std::string_view> split(std::string_view s, char sep, size_t limit = SIZE_MAX) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    // With a limit of 6, the search for separators stops once five fields are stored, and the
    // sixth takes the rest. Empty text still yields one empty field, so callers may read the first
    // without a check.
    size_t end = out.size() + 1 < limit ? s.find(sep, start) : std::string_view::npos;
    out.push_back(trim(s.substr(start, end - start)));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

bool all_digits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A whole number within lo..hi; the message says what is wrong with it.
std::optional<int> bounded(std::string_view s, const char* what, int lo, int hi, std::string& why) {
  long long v = 0;
  // Parsing stops at the first character that is no digit, so "12px" leaves `end` short of the
  // text and counts as malformed. A number too large for long long is consumed whole and goes on
  // to the range message instead.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || end != s.data() + s.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    why = "malformed number " + quote(s) + " for " + what;
    return std::nullopt;
  }
  // On overflow `v` stays 0, which is a valid position, so `ec` must be tested as well as the
  // range.
  if (ec != std::errc() || v < lo || v > hi) {
    why = std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi) +
          ", not " + quote(s);
    return std::nullopt;
  }
  return int(v);
}

// "Module!Gauge, x, y[, w[, h[, parameters]]]"; empty `why` when the line is good.
PanelGauge parse_gauge(std::string_view key, std::string_view value, int line, std::string& why) {
  // "M!G, 1, 2, 3, 4, a, b" gives six fields, the last being "a, b": commas in the parameters
  // survive.
  auto fields = split(value, ',', 6);
  PanelGauge g;
  g.line = line;
  g.key = std::string(key);
  std::string_view name = fields[0];
  size_t bang = name.find('!');
  g.module = std::string(trim(name.substr(0, bang)));
  if (bang != std::string_view::npos) g.gauge = std::string(trim(name.substr(bang + 1)));
  if (g.module.empty()) {
    why = "no module named before the position";
    return g;
  }
  if (fields.size() < 3) {
    why = "expected MODULE!GAUGE, x, y[, width[, height[, parameters]]]";
    return g;
  }
  constexpr const char* kNames[] = {"x", "y", "width", "height"};
  std::optional<int> numbers[4];
  // A missing width or height stays absent, but one left blank, as in "M!G, 1, 2, , 5", is a
  // malformed number.
  for (size_t i = 1; i < fields.size() && i <= 4; ++i) {
    bool position = i <= 2;
    numbers[i - 1] = bounded(fields[i], kNames[i - 1], position ? -kMaxCoordinate : 1,
                             position ? kMaxCoordinate : kMaxSize, why);
    if (!numbers[i - 1]) return g;
  }
  // Both are set here: at least three fields exist, and a number that failed has already returned.
  g.x = *numbers[0];
  g.y = *numbers[1];
  g.width = numbers[2];
  g.height = numbers[3];
  if (fields.size() > 5) g.parameters = std::string(fields[5]);
  return g;
}

// Expects a key already in lower case. The bare prefix does not count, nor does "window titles",
// whose remainder is not all digits.
bool is_numbered(std::string_view key, std::string_view prefix) {
  return key.size() > prefix.size() && key.starts_with(prefix) &&
         all_digits(key.substr(prefix.size()));
}

}  // namespace

PanelConfig parse_panel_config(std::string_view text, const std::string& name) {
  PanelConfig config;
  config.name = name;
  std::vector<std::pair<std::string, std::string>> titles;  // windowNN, title
  std::string section;
  // Points into config.windows, which may reallocate when it grows, so it is set again after every
  // push_back. Null means the current line lies outside any window section.
  PanelWindow* window = nullptr;
  struct Background {
    std::string file;
    int line = 0;
  };
  // Grows in step with config.windows, so back() belongs to the current window and index i matches
  // window i.
  std::vector<std::array<Background, 2>> backgrounds;  // per window: file=, file_1024=
  auto problem = [&](int line, std::string text, bool warning = false) {
    (window ? window->problems : config.problems).push_back({line, std::move(text), warning});
  };
  std::istringstream in{std::string(text)};
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string_view line = trim(strip_comment(raw));
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Cleared before the header is checked, so a broken header is reported against the file and
      // the lines below it are skipped until the next good header.
      window = nullptr;
      if (line.back() != ']') {
        section.clear();
        problem(number, "section name without its closing ]");
        continue;
      }
      // The first and last characters differ, so the line holds at least two and the subtraction
      // cannot wrap.
      std::string_view title = trim(line.substr(1, line.size() - 2));
      section = lower(title);
      if (is_numbered(section, "window")) {
        // A repeated section name adds a second window; the two are not merged.
        config.windows.push_back({});
        backgrounds.emplace_back();
        window = &config.windows.back();
        window->section = std::string(title);
      }
      continue;
    }
    // Only the first "=" separates, so a value may contain more of them.
    size_t eq = line.find('=');
    std::string_view written = trim(line.substr(0, eq));
    std::string key = lower(written);
    std::string_view value = eq == std::string_view::npos ? "" : trim(line.substr(eq + 1));
    if (section == "window titles" && eq != std::string_view::npos) {
      titles.emplace_back(key, std::string(value));
      continue;
    }
    if (!window) continue;  // other sections are someone else's business
    if (eq == std::string_view::npos) {
      problem(number, "not a KEY=VALUE line " + quote(line) + ", ignored", true);
    } else if (is_numbered(key, "gauge")) {
      std::string why;
      PanelGauge g = parse_gauge(written, value, number, why);
      if (why.empty())
        window->gauges.push_back(std::move(g));
      else
        problem(number, std::string(written) + ": " + why);
    } else if (key == "size_mm") {
      auto parts = split(value, ',');
      std::string why;
      // `why` is only a sink here; one message below covers each way the value can fail.
      auto w = bounded(parts[0], "width", 1, kMaxSize, why);
      auto h = parts.size() > 1 ? bounded(parts[1], "height", 1, kMaxSize, why) : std::nullopt;
      if (!w || (parts.size() > 1 && !h) || parts.size() > 2) {
        problem(number, "size_mm: expected WIDTH[, HEIGHT] of 1 to 16384, not " + quote(value));
      } else {
        // Both are replaced together: "size_mm=640" after "size_mm=1024,768" leaves no height.
        window->width = *w;
        window->height = h;
      }
    } else if (key == "file" || key == "file_1024") {
      backgrounds.back()[key == "file" ? 0 : 1] = {std::string(value), number};
    } else if (std::find(kWindowKeys.begin(), kWindowKeys.end(), key) == kWindowKeys.end()) {
      problem(number, "unknown key " + quote(written) + " in [" + window->section + "], ignored",
              true);
    }
  }
  // Done after the pass, since titles may stand before or after their windows. If a window is
  // titled twice, the later title wins.
  for (size_t i = 0; i < config.windows.size(); ++i) {
    PanelWindow& w = config.windows[i];
    // The bitmap made for a 1024-pixel-wide screen, as the simulator picks it, or the plain one.
    const Background& b = backgrounds[i][1].file.empty() ? backgrounds[i][0] : backgrounds[i][1];
    w.background = b.file;
    w.background_line = b.line;
    for (const auto& [key, title] : titles)
      if (key == lower(w.section)) w.title = title;
  }
  return config;
}

PanelConfig load_panel_config(const std::string& path) {
  std::optional<std::string> text = read_file(path);
  if (!text) throw InputError(path + ": cannot read the panel file");
  return parse_panel_config(*text, path);
}

std::string format_problem(const std::string& name, const PanelProblem& p) {
  std::string out = name;
  if (p.line > 0) out.append(":").append(std::to_string(p.line));
  return out.append(": ").append(p.warning ? "warning: " : "").append(p.text);
}

std::string window_list(const PanelConfig& config) {
  std::string out;
  for (const auto& w : config.windows) {
    if (!out.empty()) out += ", ";
    out += w.section + (w.title.empty() ? "" : " (" + w.title + ")");
  }
  return out;
}

// Returns a reference into `config`, which must outlive its use. The first match in file order
// wins, whether by section or by title.
const PanelWindow& find_window(const PanelConfig& config, std::string_view name,
                               const std::string& file) {
  if (config.windows.empty()) throw InputError(file + ": no [WindowNN] section");
  if (name.empty()) return config.windows.front();
  std::string wanted = lower(name);
  for (const auto& w : config.windows)
    if (lower(w.section) == wanted || (!w.title.empty() && lower(w.title) == wanted)) return w;
  throw InputError(file + ": no window " + quote(name) + "; the file has " + window_list(config));
}

PanelRect place(const PanelGauge& g, int natural_width, int natural_height) {
  int w = std::clamp(g.width.value_or(natural_width), 1, kMaxSize);
  // With width 151 and a natural size of 302 x 436, the height is 151 * 436 / 302 = 218. The clamp
  // is done in double, before the conversion, so a huge result cannot overflow int, and a natural
  // width of 0 divides by 1.
  int h = g.height
              ? *g.height
              : int(std::clamp(std::round(double(w) * natural_height / std::max(1, natural_width)),
                               1.0, double(kMaxSize)));
  return {g.x, g.y, w, h};
}

}  // namespace core
