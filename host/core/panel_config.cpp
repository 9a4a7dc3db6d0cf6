/*
 * Reads a panel file into windows, gauges and a list of problems, carrying on past lines in error.
 * The bytes are first made UTF-8; then parse_panel_config goes through the lines, a section header
 * choosing the window that the lines after it fill. After the last line it looks for holes in the
 * gauge numbers and settles the order of the windows. The small readers above it report failure by
 * an empty result or a `why` text, which the parser turns into a problem with its line. The
 * remaining functions look up, list and lay out what was parsed.
 */
#include "host/core/panel_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <climits>
#include <map>
#include <set>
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
    "transparent", "no_luminous", "hidden", "nodefault", "texture",
};
// clang-format on

std::string_view strip_comment(std::string_view line) {
  // npos is the largest size_t, so the minimum is the earlier of the two marks, or npos when the
  // line has neither. A mark counts anywhere in the line, inside a parameter text too.
  size_t cut = std::min(line.find("//"), line.find(';'));
  return cut == std::string_view::npos ? line : line.substr(0, cut);
}

// At most `limit` fields: the last one holds the rest of the text, separators included.
std::vector<std::string_view> split(std::string_view s, char sep, size_t limit = SIZE_MAX) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    // Once limit - 1 fields are out, no separator is looked for, and the last field takes the
    // rest. An empty text still gives one empty field, so callers may read element 0 unchecked.
    size_t end = out.size() + 1 < limit ? s.find(sep, start) : std::string_view::npos;
    out.push_back(trim(s.substr(start, end - start)));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

bool all_digits(std::string_view s) {
  // all_of is true for an empty range, so emptiness is tested first; otherwise a bare "gauge"
  // would pass as numbered.
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A whole number within lo..hi; the message says what is wrong with it.
std::optional<int> bounded(std::string_view s, const char* what, int lo, int hi, std::string& why) {
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars moves `end` past all the digits even when the value overflows, so a number too long
  // for a long long passes this test and is reported below as out of range, while "12px" or an
  // empty field is malformed.
  if (s.empty() || end != s.data() + s.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    why = "malformed number " + quote(s) + " for " + what;
    return std::nullopt;
  }
  if (ec != std::errc() || v < lo || v > hi) {
    why = std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi) +
          ", not " + quote(s);
    return std::nullopt;
  }
  return int(v);
}

// "Module!Gauge, x, y[, w[, h[, parameters]]]"; empty `why` when the line is good.
PanelGauge parse_gauge(std::string_view key, std::string_view value, int line, std::string& why) {
  // Six fields at most: the commas inside the parameters, which are the sixth, stay in the text.
  auto fields = split(value, ',', 6);
  PanelGauge g;
  g.line = line;
  g.key = std::string(key);
  std::string_view name = fields[0];
  size_t bang = name.find('!');
  // Without a "!" `bang` is npos, so the whole field becomes the module and the gauge stays empty.
  g.module = std::string(trim(name.substr(0, bang)));
  if (bang != std::string_view::npos) g.gauge = std::string(trim(name.substr(bang + 1)));
  if (g.module.empty()) {
    why = "no module named before the position";
    return g;
  }
  if (fields.size() < 3) {
    why = "expected MODULE!GAUGE, x, y[, width[, height[, parameters]]], not " + quote(value);
    return g;
  }
  constexpr const char* kNames[] = {"x", "y", "width", "height"};
  std::optional<int> numbers[4];
  // Fields 1 to 4 land in numbers[0] to numbers[3]. At least three fields are there by now, so x
  // and y are set once the loop ends; a width or height not written stays absent, but one written
  // as an empty field is an error.
  for (size_t i = 1; i < fields.size() && i <= 4; ++i) {
    bool position = i <= 2;
    numbers[i - 1] = bounded(fields[i], kNames[i - 1], position ? -kMaxCoordinate : 1,
                             position ? kMaxCoordinate : kMaxSize, why);
    if (!numbers[i - 1]) return g;
  }
  g.x = *numbers[0];
  g.y = *numbers[1];
  g.width = numbers[2];
  g.height = numbers[3];
  if (fields.size() > 5) g.parameters = std::string(fields[5]);
  return g;
}

bool is_numbered(std::string_view key, std::string_view prefix) {
  // The comparison is case-sensitive, so the key must already be in lower case.
  return key.size() > prefix.size() && key.starts_with(prefix) &&
         all_digits(key.substr(prefix.size()));
}

}  // namespace

namespace {

// The Windows Western code page's characters 0x80 to 0x9F; the five it leaves out are read as
// the control characters of the same numbers, as Windows reads them.
constexpr char16_t kWestern[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Strict check: besides broken sequences it refuses overlong forms, surrogates and codes above
// 0x10FFFF. Text that fails it is read as the Western code page instead.
bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // n is the number of continuation bytes that must follow; 9 marks a byte that cannot start a
    // character.
    size_t n = c < 0x80             ? 0
               : (c & 0xE0) == 0xC0 ? 1
               : (c & 0xF0) == 0xE0 ? 2
               : (c & 0xF8) == 0xF0 ? 3
                                    : 9;
    // 0xC0 and 0xC1 could only start overlong forms. The last test refuses a sequence running past
    // the end, so that s[i + k] below stays in range; for n = 0 it cannot be true.
    if (n == 9 || (n == 1 && c < 0xC2) || i + n >= s.size() + (n ? 0 : 1)) return false;
    // The shift leaves the payload bits of the lead byte: 0x1F for n = 1, 0x0F for n = 2 and 0x07
    // for n = 3.
    uint32_t code = n == 0 ? c : c & (0x3F >> n);
    for (size_t k = 1; k <= n; ++k) {
      unsigned char d = s[i + k];
      if ((d & 0xC0) != 0x80) return false;
      code = code << 6 | (d & 0x3F);
    }
    if ((n == 2 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
        (n == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

// Writes three bytes at most, so `code` must be below 0x10000, which holds for the table above and
// for single bytes. 0x20AC comes out as E2 82 AC.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The key's number after `prefix` ("window07": 7), or -1.
int numbered(std::string_view key, std::string_view prefix) {
  std::string k = lower(key);
  if (k.size() <= prefix.size() || k.compare(0, prefix.size(), prefix) != 0) return -1;
  int n = 0;
  for (char c : std::string_view(k).substr(prefix.size())) {
    // Stopping once n is above 100000 keeps the multiplication far inside an int however many
    // digits follow. Leading zeros do not count: "window7" and "window007" are both 7.
    if (!std::isdigit(static_cast<unsigned char>(c)) || n > 100000) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// "A, B" of numbers; empty when one is malformed.
std::vector<double> numbers(std::string_view value) {
  std::vector<double> out;
  for (auto part : split(value, ',')) {
    double v = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    // from_chars also accepts "inf" and "nan", hence the isfinite test. One bad part empties the
    // whole result, so callers need only check the count.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || !std::isfinite(v))
      return {};
    out.push_back(v);
  }
  return out;
}

constexpr int kMaxWindows = 64;  // Window00 to Window63

}  // namespace

std::string decode_panel_text(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  // Bytes from 0xA0 up have the same numbers as their Unicode characters; only 0x80 to 0x9F need
  // the table.
  for (unsigned char c : bytes) append_utf8(out, c >= 0x80 && c < 0xA0 ? kWestern[c - 0x80] : c);
  return out;
}

int gauge_number(std::string_view key) { return numbered(key, "gauge"); }

std::string next_gauge_key(std::span<const std::string> keys) {
  int next = 0;
  // One past the highest number, not the first hole: gauge00 and gauge05 give gauge06. A key
  // without a number counts as -1 and changes nothing, so an empty list gives gauge00.
  for (const auto& k : keys) next = std::max(next, gauge_number(k) + 1);
  return printf_text("gauge%02d", next);
}

std::string renumbered_key(std::string_view key, int number) {
  constexpr size_t kLetters = 5;  // "gauge"
  // The digit count is a minimum width: "gauge099" with 5 gives "gauge005", and "gauge9" with 10
  // grows to "gauge10". A key with nothing after its letters gets two digits.
  const int digits = int(key.size() > kLetters ? key.size() - kLetters : 2);
  return std::string(key.substr(0, std::min(key.size(), kLetters))) +
         printf_text("%0*d", digits, number);
}

std::string not_read(int gauge_stop, const PanelGauge& gauge) {
  if (gauge_stop < 0 || gauge_number(gauge.key) < gauge_stop) return "";
  return printf_text("not read: gauge numbers stop at gauge%02d", gauge_stop);
}

std::string section_label(std::string_view section) {
  // Counted in bytes: a longer name keeps its first 77 and gets three dots, 80 in all between the
  // brackets.
  constexpr size_t kLimit = 80;
  return "[" +
         (section.size() > kLimit ? std::string(section.substr(0, kLimit - 3)) + "..."
                                  : std::string(section)) +
         "]";
}

PanelConfig parse_panel_config(std::string_view bytes, const std::string& name) {
  const std::string text = decode_panel_text(bytes);
  PanelConfig config;
  config.name = name;
  struct Title {
    std::string text;
    int line;
  };
  std::map<int, Title> titles;  // by window number
  bool has_titles = false;
  std::map<std::string, int> sections;  // lower-case name: line of its first header
  std::string section;
  bool skipping = false;  // a second section of a name: the simulator reads only the first
  // The window being filled, or null outside window sections; it also decides whether `problem`
  // files a message with the window or with the whole file.
  PanelWindow* window = nullptr;
  struct Key {
    int number, line;
    bool kept;  // among the window's gauges
  };
  // These three lists run parallel to config.windows and must grow together with it; their back()
  // belongs to the current window.
  std::vector<std::vector<Key>> keys;                // per window: its gauge lines' numbers
  std::vector<std::map<std::string, int>> settings;  // per window: its other keys' first lines
  std::vector<char> bitmap_1024;                     // per window: a file_1024= line seen
  auto problem = [&](int line, std::string text, bool warning = false) {
    (window ? window->problems : config.problems).push_back({line, std::move(text), warning});
  };
  auto pair_of = [&](std::string_view key, std::string_view value, int line) {
    std::vector<double> v = numbers(value);
    if (v.size() == 2) return std::optional(std::pair(v[0], v[1]));
    problem(line, std::string(key) + ": expected two numbers X, Y, not " + quote(value));
    return std::optional<std::pair<double, double>>();
  };
  std::istringstream in{text};
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string_view line = trim(strip_comment(raw));
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Cleared before the header is checked, so that complaints about the header itself go to the
      // file's problems and not to the window before it.
      window = nullptr;
      skipping = false;
      if (line.back() != ']') {
        // Without a section name the lines below the broken header are passed over, instead of
        // being taken for part of the section above it.
        section.clear();
        problem(number, "section name without its closing ]");
        continue;
      }
      std::string_view title = trim(line.substr(1, line.size() - 2));
      section = lower(title);
      // emplace leaves an existing entry alone, so `it` still holds the line of the first header
      // when this one is a repeat.
      if (auto [it, first] = sections.emplace(section, number); !first) {
        problem(number,
                "a second " + section_label(title) + " (the first is on line " +
                    std::to_string(it->second) +
                    "): the simulator reads only the first, this one is ignored",
                true);
        skipping = true;
        continue;
      }
      has_titles = has_titles || section == "window titles";
      const bool vcockpit = is_numbered(section, "vcockpit");
      if (is_numbered(section, "window") || vcockpit) {
        config.windows.push_back({});
        keys.emplace_back();
        settings.emplace_back();
        bitmap_1024.push_back(false);
        // Taken after the push_back, which may move the windows to new storage. The pointer is
        // cleared at the next header, before the list can grow again.
        window = &config.windows.back();
        window->section = std::string(title);
        window->line = number;
        window->vcockpit = vcockpit;
      }
      continue;
    }
    // This matters most for a second [Window Titles], whose name would match below and add its
    // titles to those of the first.
    if (skipping) continue;
    size_t eq = line.find('=');
    std::string_view written = trim(line.substr(0, eq));
    std::string key = lower(written);
    std::string_view value = eq == std::string_view::npos ? "" : trim(line.substr(eq + 1));
    if (section == "window titles" && eq != std::string_view::npos) {
      int n = numbered(key, "window");
      // emplace keeps the first title of a number; later ones are dropped without a message.
      if (n >= 0) titles.emplace(n, Title{std::string(value), number});
      continue;
    }
    if (!window) continue;  // other sections are someone else's business
    if (eq == std::string_view::npos) {
      // The key is recorded in `settings` before its value is looked at, so a malformed first line
      // still turns a later good one into an ignored repeat. Gauge keys are let through here
      // because they are compared by number.
      problem(number, "not a KEY=VALUE line " + quote(line) + ", ignored", true);
    } else if (auto [first, fresh] = settings.back().emplace(key, number);
               !fresh && !is_numbered(key, "gauge")) {
      problem(number,
              std::string(written) + " again (first on line " + std::to_string(first->second) +
                  "): the simulator reads the first, this line is ignored",
              true);
    } else if (is_numbered(key, "gauge")) {
      const int n = gauge_number(key);
      auto& seen = keys.back();
      // Compared by number and not by spelling, so "gauge1" repeats "gauge01".
      auto first =
          std::find_if(seen.begin(), seen.end(), [&](const Key& k) { return k.number == n; });
      if (first != seen.end()) {
        problem(number,
                std::string(written) + " again (first on line " + std::to_string(first->line) +
                    "): the simulator reads the first, this line is ignored",
                true);
        window->unheld_gauge_numbers.push_back(n);
        continue;
      }
      std::string why;
      PanelGauge g = parse_gauge(written, value, number, why);
      // A malformed line is entered too, with kept = false: its number counts as present when the
      // first missing one is looked for.
      seen.push_back({n, number, why.empty()});
      if (why.empty())
        window->gauges.push_back(std::move(g));
      else
        problem(number, std::string(written) + ": " + why);
    } else if (key == (window->vcockpit ? "pixel_size" : "size_mm")) {
      auto parts = split(value, ',');
      std::string why;
      auto w = bounded(parts[0], "width", 1, kMaxSize, why);
      auto h = parts.size() > 1 ? bounded(parts[1], "height", 1, kMaxSize, why) : std::nullopt;
      // Width and height are stored together or not at all: one bad number or a third field leaves
      // the size as it was.
      if (!w || (parts.size() > 1 && !h) || parts.size() > 2) {
        problem(number, key + ": expected WIDTH[, HEIGHT] of 1 to 16384, not " + quote(value));
      } else {
        window->width = *w;
        window->height = h;
      }
    } else if (key == "file" || key == "file_1024") {
      // The bitmap made for a 1024-pixel-wide screen, as the simulator picks it, or the plain
      // one, which stands in for it when it is missing.
      const bool wide = key == "file_1024";
      // The result does not depend on the order of the two lines. With file=a.bmp first, a.bmp is
      // the background until file_1024=b.bmp moves it to the fallback; with file_1024= first,
      // a.bmp goes straight to the fallback.
      if (wide && window->background_line && !window->fallback_line && !bitmap_1024.back()) {
        window->fallback = window->background;
        window->fallback_line = window->background_line;
      }
      if (wide || !bitmap_1024.back()) {
        window->background = std::string(value);
        window->background_line = number;
      } else {
        window->fallback = std::string(value);
        window->fallback_line = number;
      }
      bitmap_1024.back() = bitmap_1024.back() || wide;
    } else if (key == "background_color") {
      auto parts = split(value, ',');
      std::string why;
      std::optional<int> c[3];
      for (size_t i = 0; i < 3 && i < parts.size(); ++i)
        c[i] = bounded(parts[i], "colour", 0, 255, why);
      if (parts.size() != 3 || !c[0] || !c[1] || !c[2])
        problem(number, "background_color: expected R, G, B of 0 to 255, not " + quote(value));
      else
        window->background_color = Rgb8{*c[0], *c[1], *c[2]};
    } else if (key == "visible") {
      if (value == "0" || value == "1")
        window->visible = value == "1";
      else
        problem(number, "visible: expected 0 or 1, not " + quote(value));
    } else if (key == "position") {
      std::string why;
      if (auto p = bounded(value, "position", 0, 8, why))
        window->position = *p;
      else
        problem(number, why);
    } else if (key == "window_pos") {
      window->window_pos = pair_of(written, value, number);
      // 0 when the pair was malformed, so that the line is set only along with a position.
      window->window_pos_line = window->window_pos ? number : 0;
    } else if (key == "window_size") {
      window->window_size = pair_of(written, value, number);
    } else if (key == "window_size_ratio") {
      std::vector<double> v = numbers(value);
      if (v.size() == 1 && v[0] > 0 && v[0] <= 16)
        window->window_size_ratio = v[0];
      else
        problem(number, "window_size_ratio: expected a number above 0 to 16, not " + quote(value));
    } else if (key == "ident") {
      window->ident = std::string(value);
    } else if (std::find(kWindowKeys.begin(), kWindowKeys.end(), key) == kWindowKeys.end()) {
      // Keys listed in kWindowKeys but not handled above end silently, among them a size_mm in a
      // texture section.
      problem(
          number,
          "unknown key " + quote(written) + " in " + section_label(window->section) + ", ignored",
          true);
    }
  }
  window = nullptr;

  // The simulator reads a window's gauge lines gauge00, gauge01, ... up to the first number
  // that is not there and leaves out the lines numbered after it; they are drawn here, so that
  // they can be seen and numbered again, but not run.
  for (size_t i = 0; i < config.windows.size(); ++i) {
    PanelWindow& w = config.windows[i];
    std::set<int> present;
    for (const Key& k : keys[i]) present.insert(k.number);
    // Numbers 0, 1, 3 and 4 give gap = 2, so the lines of gauges 3 and 4 are dropped and
    // gauge_stop becomes 2.
    int gap = 0;
    while (present.count(gap)) ++gap;
    std::vector<int> dropped;  // lines
    for (const Key& k : keys[i])
      if (k.number > gap) dropped.push_back(k.line);
    // Done before the check for dropped lines, since malformed numbers must be listed in windows
    // without a hole as well. The repeated ones were added while reading.
    for (const Key& k : keys[i])
      if (!k.kept) w.unheld_gauge_numbers.push_back(k.number);
    if (dropped.empty()) continue;
    w.gauge_stop = gap;
    // The warning goes to the line with the lowest number above the gap, wherever it stands in the
    // file; numbers below the gap count as INT_MAX so that they cannot win.
    auto first_after =
        std::min_element(keys[i].begin(), keys[i].end(), [&](const Key& a, const Key& b) {
          return (a.number > gap ? a.number : INT_MAX) < (b.number > gap ? b.number : INT_MAX);
        });
    std::string more = dropped.size() == 1
                           ? "this line"
                           : "this line and " + std::to_string(dropped.size() - 1) + " more";
    w.problems.push_back(
        {first_after->line,
         printf_text("gauge%02d is missing: the simulator stops reading the gauge lines of a "
                     "window at the first missing number and leaves out ",
                     gap) +
             more + " (drawn as not read, not run)",
         true});
    // The warning was appended after those of the later lines, so the list is put back in file
    // order; problems of the same line keep their order.
    std::stable_sort(w.problems.begin(), w.problems.end(),
                     [](const auto& a, const auto& b) { return a.line < b.line; });
  }

  // The windows the simulator builds: Window00, Window01, ... of [Window Titles], up to the
  // first number without a title. A file without [Window Titles] is a fragment: its windows are
  // shown in file order.
  auto section_index = [&](int n) -> std::optional<size_t> {
    // Sections such as [Window0] and [Window00] differ in name but share a number; the first in
    // the file is the one found.
    for (size_t i = 0; i < config.windows.size(); ++i)
      if (!config.windows[i].vcockpit && numbered(config.windows[i].section, "window") == n)
        return i;
    return std::nullopt;
  };
  std::vector<bool> placed(config.windows.size(), false);
  if (has_titles) {
    int n = 0;
    // n ends at the first number without a title, or at 64. A title without a section is warned
    // about but does not end the count: with titles 0, 1 and 3, n stops at 2 whether or not
    // [Window01] exists.
    for (; n < kMaxWindows && titles.count(n); ++n) {
      const Title& t = titles.at(n);
      auto i = section_index(n);
      if (!i) {
        config.problems.push_back({t.line,
                                   printf_text("Window%02d has a title but no section", n) +
                                       ": the simulator builds an empty window",
                                   true});
        continue;
      }
      config.windows[*i].title = t.text;
      config.windows[*i].titled = true;
      config.order.push_back(*i);
      placed[*i] = true;
    }
    // Taken before the remaining sections are appended, so that the windows built are the first
    // `built` entries of the order.
    config.built = config.order.size();
    for (const auto& [number, t] : titles) {
      if (number < n) continue;
      std::string why = number >= kMaxWindows
                            ? "the simulator builds Window00 to Window63 only"
                            : printf_text(
                                  "no Window%02d title before it: the simulator builds "
                                  "the windows up to the first missing number",
                                  n);
      config.problems.push_back({t.line, why + "; this window is not built", true});
      // The title is still kept, so that window_list shows it and find_window finds the window by
      // it; `titled` stays false.
      if (auto i = section_index(number)) config.windows[*i].title = t.text;
    }
    for (size_t i = 0; i < config.windows.size(); ++i)
      if (!placed[i] && !config.windows[i].vcockpit) {
        // Put at the front because the header's line comes before those of the section's other
        // problems, which keeps the list in file order.
        config.windows[i].problems.insert(
            config.windows[i].problems.begin(),
            {config.windows[i].line,
             section_label(config.windows[i].section) +
                 (config.windows[i].title.empty() ? " has no title in [Window Titles]"
                                                  : " is not among the windows built") +
                 ": the simulator does not build it (--window draws it)",
             true});
      }
  }
  // The first pass appends the windows not yet placed, the second the textures. Without [Window
  // Titles] nothing is placed before this, so the windows simply come in file order.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < config.windows.size(); ++i)
      if (!placed[i] && config.windows[i].vcockpit == (pass == 1)) {
        config.order.push_back(i);
        placed[i] = true;
      }
  // The first pass put these windows ahead of the textures, so `built` counts a leading part of
  // the order here as well.
  if (!has_titles)
    for (size_t i : config.order)
      if (!config.windows[i].vcockpit) ++config.built;
  // The messages about titles were added after those found while reading, so they are sorted in by
  // line.
  std::stable_sort(config.problems.begin(), config.problems.end(),
                   [](const auto& a, const auto& b) { return a.line < b.line; });
  return config;
}

PanelConfig load_panel_config(const std::string& path) {
  std::optional<std::string> text = read_file(path);
  // Only a file that cannot be read throws here; mistakes in its text come back as problems in the
  // result.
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
  for (size_t i : config.order) {
    const PanelWindow& w = config.windows[i];
    if (!out.empty()) out += ", ";
    std::string label = section_label(w.section);
    // section_label is used for its shortening of long names; its brackets are taken off again.
    out += label.substr(1, label.size() - 2) + (w.title.empty() ? "" : " (" + w.title + ")");
  }
  return out;
}

const PanelWindow& find_window(const PanelConfig& config, std::string_view name,
                               const std::string& file) {
  if (config.windows.empty()) throw InputError(file + ": no [WindowNN] section");
  // The parser puts each window into `order`, so a file with windows has a front entry.
  if (name.empty()) return config.windows[config.order.front()];
  std::string wanted = lower(decode_panel_text(name));
  // Windows are tried in file order, each by section name and by title, so an earlier window's
  // title wins over a later section of that name. The reference points into `config`, which must
  // outlive it.
  for (const auto& w : config.windows)
    if (lower(w.section) == wanted || (!w.title.empty() && lower(w.title) == wanted)) return w;
  throw InputError(file + ": no window " + quote(name) + "; the file has " + window_list(config));
}

PanelRect place(const PanelGauge& g, int natural_width, int natural_height) {
  int w = std::clamp(g.width.value_or(natural_width), 1, kMaxSize);
  // A gauge of natural size 200 x 100 with width 300 and no height gets 300 * 100 / 200 = 150. The
  // product is clamped as a double before it becomes an int, and max(1, ...) keeps a natural width
  // of 0 from dividing.
  int h = g.height
              ? *g.height
              : int(std::clamp(std::round(double(w) * natural_height / std::max(1, natural_width)),
                               1.0, double(kMaxSize)));
  return {g.x, g.y, w, h};
}

PanelRect screen_place(const PanelWindow& w, int width, int height, int main_width,
                       int screen_width, int screen_height) {
  // Clamped before rounding, since a file may give huge window_pos or window_size values that
  // would not fit an int.
  auto whole = [](double v) { return int(std::lround(std::clamp(v, -1e6, 1e6))); };
  // A main canvas 1024 wide on a 1920-wide screen gives 1.875, so a 512 x 100 window without a
  // ratio becomes 960 x 188.
  const double scale =
      double(screen_width) / std::max(1, main_width) * w.window_size_ratio.value_or(1.0);
  PanelRect r{0, 0, std::max(1, whole(width * scale)), std::max(1, whole(height * scale))};
  // Replaces both sides, so the scale and window_size_ratio have no effect on a window that has a
  // window_size.
  if (w.window_size)
    r.width = std::max(1, whole(w.window_size->first * screen_width)),
    r.height = std::max(1, whole(w.window_size->second * screen_height));
  if (w.window_pos) {
    r.x = whole(w.window_pos->first * screen_width);
    r.y = whole(w.window_pos->second * screen_height);
  } else {
    const int code = w.position.value_or(0);
    // code % 3 is the column and code / 3 the row; 0, 1 or 2 halves of the free space go before
    // the window. With 960 pixels free across, the columns start at 0, 480 and 960.
    r.x = (screen_width - r.width) * (code % 3) / 2;
    r.y = (screen_height - r.height) * (code / 3) / 2;
  }
  return r;
}

}  // namespace core
