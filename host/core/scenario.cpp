#include "host/core/scenario.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/core/paths.h"
#include "host/core/text.h"
#include "host/core/variables.h"

namespace core {

namespace {

constexpr double kMaxTime = 3600;  // an hour of panel time is plenty for a scenario

// The search takes whichever comes last, a dot or a slash, so a dot in a folder's name does not
// count: "v1.2/main" gives "", "x/Fuel.GAU" gives ".gau".
std::string lower_extension(const std::string& path) {
  size_t dot = path.find_last_of("./\\");
  return dot == std::string::npos || path[dot] != '.' ? "" : lower(path.substr(dot));
}

}  // namespace

struct ScenarioLine {
  std::vector<std::string> words;
  size_t next = 0;
  std::string where;

  // The words of a line up to a "#" that starts a comment; a word in double quotes holds its
  // spaces and "#" (a folder named as Windows names them, a window title).
  void split(std::string_view raw) {
    for (size_t i = 0; i < raw.size();) {
      const char c = raw[i];
      if (c == '#') return;
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '"') {
        size_t close = raw.find('"', i + 1);
        if (close == std::string_view::npos) fail("a quoted word without its closing quote");
        words.emplace_back(raw.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        size_t end = raw.find_first_of(" \t\r#\"", i);
        if (end == std::string_view::npos) end = raw.size();
        words.emplace_back(raw.substr(i, end - i));
        i = end;
      }
    }
  }
  bool done() const { return next >= words.size(); }
  [[noreturn]] void fail(const std::string& why) const { throw InputError(where + why); }
  std::string word(const char* what) {
    if (done()) fail(std::string("expected ") + what);
    return words[next++];
  }
  double number(const char* what) {
    std::string w = word(what);
    auto v = parse_number(w);
    if (!v) fail(std::string("malformed ") + what + " " + quote(w));
    if (!std::isfinite(*v)) fail(std::string(what) + " must be finite, not " + quote(w));
    return *v;
  }
  // A variable's value: nan and the infinities are values like any other.
  double value(std::string w) {
    auto v = parse_number(w);
    if (!v) fail("malformed value " + quote(w));
    return *v;
  }
  // "NAME VALUE" or "NAME=VALUE", as on the command line and in state files.
  void assignment(ScenarioStep& s) {
    std::string w = word("a variable");
    std::string value_text;
    if (size_t eq = w.find('='); eq != std::string::npos) {
      value_text = w.substr(eq + 1);
      w.resize(eq);
    } else if (!done() && words[next].starts_with('=')) {
      value_text = words[next++].substr(1);
    }
    if (value_text.empty()) value_text = word("value");
    s.token = token(w);
    s.to = value(value_text);
  }
  uint32_t token(const std::string& w) const {
    auto token = parse_variable(w);
    if (!token) fail("unknown variable " + quote(w));
    return *token;
  }
  double time(const char* what) {
    double t = number(what);
    if (t < 0 || t > kMaxTime) fail(std::string(what) + " must be 0 to 3600 seconds");
    return t;
  }
  int coordinate() {
    double v = number("coordinate");
    if (v != std::floor(v) || std::fabs(v) > 100000)
      fail("malformed coordinate " + quote(words[next - 1]));
    return int(v);
  }
  uint32_t variable() { return token(word("a variable")); }
  void keyword(const char* k) {
    std::string w = word(k);
    if (w != k) fail(std::string("expected \"") + k + "\", got " + quote(w));
  }
  void finish() const {
    if (!done()) fail("unexpected " + quote(words[next]));
  }
};

namespace {

using Kind = ScenarioStep::Kind;
using Player = ScenarioPlayer;

std::string value_text(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string variable_name(uint32_t token) {
  const VariableInfo* info = known_variable(token);
  return info ? info->name : std::to_string(token);
}

// A module name, unless the words left are only numbers.
std::string module_name(ScenarioLine& l) {
  if (!l.done() && !parse_number(l.words[l.next])) return l.words[l.next++];
  return "";
}

// The mouse actions differ in two things: whether the pointer moves along a path of points (a
// drag) and whether the button is held for a duration (a hold, a drag) or let go at once.
enum Gesture { kClick, kHold, kDrag };

// The gauge, its point (a drag: its path of points), then its duration.
template <Gesture G>
void mouse_step(ScenarioLine& l, ScenarioStep& s) {
  s.module = module_name(l);
  do {
    int x = l.coordinate();
    int y = l.coordinate();
    s.path.emplace_back(x, y);
  } while (G == kDrag && !l.done() && l.words[l.next] != "for");
  if (G == kDrag && s.path.size() < 2) l.fail("a drag needs a path of two points or more");
  s.until = s.time;
  if (G == kClick) return;
  l.keyword("for");
  double d = l.number("duration");
  if (d < 0 || d > kMaxTime) l.fail("duration must be 0 to 3600 seconds");
  s.until = s.time + d;
}

template <Gesture G>
std::string mouse_words(const ScenarioStep& s) {
  std::string out = s.module;
  for (size_t i = 0; i < (G == kDrag ? s.path.size() : 1); ++i)
    out.append(out.empty() ? "" : " ")
        .append(std::to_string(s.path[i].first) + " " + std::to_string(s.path[i].second));
  if (G != kClick) out += " for " + scenario_decimal(s.until - s.time);
  return out;
}

// The button pressed at the step's first point; a click lets go at once, the others at their
// end, a drag's pointer moving along its path until then.
template <Gesture G>
bool press(const ScenarioStep& s, Player& p) {
  p.press(s.path[0]);
  if (G != kClick) return true;
  p.release();
  return false;
}
template <Gesture G>
void held(const ScenarioStep& s, double t, bool over, Player& p) {
  if (G == kDrag) p.move(drag_point(s, t));
  if (over) p.release();
}

// A ramp: the variable, its two ends, then the time it ends. The values between the ends of a
// ramp to nan or an infinity would all be that: a set.
void ramp_step(ScenarioLine& l, ScenarioStep& s) {
  s.token = l.variable();
  s.from = l.number("ramp value");
  s.to = l.number("ramp value");
  l.keyword("until");
  s.until = l.time("time");
  if (s.until < s.time) l.fail("a ramp must end after it starts");
}

// clang-format off
constexpr ScenarioAction kActions[] = {
    {Kind::Set, "set", false,
     [](ScenarioLine& l, ScenarioStep& s) { l.assignment(s); },
     [](const ScenarioStep& s) { return variable_name(s.token) + " " + value_text(s.to); },
     [](const ScenarioStep& s, Player& p) { p.set(s.token, s.to); return false; },
     nullptr},
    {Kind::Ramp, "ramp", false, ramp_step,
     [](const ScenarioStep& s) {
       return variable_name(s.token) + " " + value_text(s.from) + " " + value_text(s.to) +
              " until " + scenario_decimal(s.until);
     },
     [](const ScenarioStep&, Player&) { return true; },
     [](const ScenarioStep& s, double t, bool, Player& p) { p.set(s.token, ramp_value(s, t)); }},
    {Kind::Click, "click", true, mouse_step<kClick>, mouse_words<kClick>, press<kClick>, nullptr},
    {Kind::Hold, "hold", true, mouse_step<kHold>, mouse_words<kHold>, press<kHold>, held<kHold>},
    {Kind::Drag, "drag", true, mouse_step<kDrag>, mouse_words<kDrag>, press<kDrag>, held<kDrag>},
};
// clang-format on

constexpr bool follows_kinds() {
  for (size_t k = 0; k < std::size(kActions); ++k)
    if (size_t(kActions[k].kind) != k) return false;
  return std::size(kActions) == size_t(Kind::Drag) + 1;
}
static_assert(follows_kinds());

// What the commands of a file have read so far.
struct Reading {
  Scenario sc;
  int number = 0;  // the line's
  bool has_target = false, has_end = false;
  double last_time = 0, last_action = 0;
  size_t untimed = 0;  // "set" lines so far, the first steps
};

// "panel FILE [WINDOW]" or "gauge FILE.gau".
void target(ScenarioLine& l, Reading& r, bool panel) {
  Scenario& sc = r.sc;
  if (r.has_target) l.fail("the scenario already has its target");
  sc.panel = panel;
  sc.target = l.word("a file");
  sc.target_line = r.number;
  bool module = lower_extension(sc.target) == ".gau";
  if (sc.panel && module)
    l.fail("a panel line names a panel file, not the module " + quote(sc.target) +
           " (use \"gauge FILE.gau\")");
  if (!sc.panel && !module)
    l.fail("a gauge line names a module (.gau), not " + quote(sc.target) +
           " (use \"panel FILE\" for a panel file)");
  if (sc.panel && !l.done()) sc.window = l.word("a window");
  r.has_target = true;
}

// A file or window name as a word that reads back as itself: in quotes when it holds a space,
// a "#" or a quote, or is empty.
std::string scenario_word(const std::string& w) {
  return w.empty() || w.find_first_of(" \t#\"") != std::string::npos ? "\"" + w + "\"" : w;
}

void write_target(const Scenario& sc, std::string& out, bool panel) {
  if (sc.panel != panel) return;
  out += std::string(panel ? "panel " : "gauge ") + scenario_word(sc.target);
  if (!sc.window.empty()) out += " " + scenario_word(sc.window);
  out += "\n";
}

// The commands of a scenario file, each with what reads its line and what writes its lines.
// The target's are read first, wherever they stand.
struct Command {
  const char* word;
  bool target;
  void (*read)(ScenarioLine& l, Reading& r);
  void (*write)(const Scenario& sc, std::string& out);
};

// clang-format off
const Command kCommands[] = {
    {"panel", true,
     [](ScenarioLine& l, Reading& r) { target(l, r, true); },
     [](const Scenario& sc, std::string& out) { write_target(sc, out, true); }},
    {"gauge", true,
     [](ScenarioLine& l, Reading& r) { target(l, r, false); },
     [](const Scenario& sc, std::string& out) { write_target(sc, out, false); }},
    {"rate", false,
     [](ScenarioLine& l, Reading& r) {
       r.sc.rate = l.number("rate");
       if (r.sc.rate < 1 || r.sc.rate > 100) l.fail("rate must be 1 to 100 frames per second");
     },
     [](const Scenario& sc, std::string& out) {
       out += "rate " + scenario_decimal(sc.rate) + "\n";
     }},
    {"state", false,
     [](ScenarioLine& l, Reading& r) { r.sc.states.push_back(l.word("a file")); },
     [](const Scenario& sc, std::string& out) {
       for (const auto& s : sc.states) out += "state " + scenario_word(s) + "\n";
     }},
    {"set", false,
     [](ScenarioLine& l, Reading& r) {
       ScenarioStep s{.line = r.number, .kind = Kind::Set, .timed = false};
       l.assignment(s);
       r.sc.steps.insert(r.sc.steps.begin() + std::ptrdiff_t(r.untimed++), s);
     },
     [](const Scenario& sc, std::string& out) {
       for (const auto& s : sc.steps)
         if (!s.timed) out += "set " + scenario_action(s.kind).write(s) + "\n";
     }},
    {"at", false,
     [](ScenarioLine& l, Reading& r) {
       ScenarioStep s{.line = r.number};
       s.time = l.time("time");
       if (s.time < r.last_time) l.fail("time " + l.words[1] + " is before the line above");
       r.last_time = s.time;
       std::string word = l.word("an action");
       const ScenarioAction* a = nullptr;
       for (const ScenarioAction& candidate : kActions)
         if (word == candidate.word) a = &candidate;
       if (!a) l.fail("unknown action " + quote(word));
       s.kind = a->kind;
       a->read(l, s);
       r.last_action = std::max(r.last_action, std::max(s.time, s.until));
       r.sc.steps.push_back(s);
     },
     [](const Scenario& sc, std::string& out) {
       for (const auto& s : sc.steps) {
         if (!s.timed) continue;
         const ScenarioAction& a = scenario_action(s.kind);
         out += "at " + scenario_decimal(s.time) + " " + a.word + " " + a.write(s) + "\n";
       }
     }},
    {"end", false,
     [](ScenarioLine& l, Reading& r) {
       r.sc.end = l.time("time");
       r.has_end = true;
     },
     [](const Scenario& sc, std::string& out) { out += "end " + scenario_decimal(sc.end) + "\n"; }},
};
// clang-format on

}  // namespace

const ScenarioAction& scenario_action(ScenarioStep::Kind kind) { return kActions[size_t(kind)]; }

std::string scenario_decimal(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

Scenario parse_scenario(std::string_view text, const std::string& name,
                        const std::function<void(const Scenario&)>& on_target) {
  Reading r;
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string raw; std::getline(in, raw);) lines.push_back(raw);
  // The target line first, wherever it is: the variables files of its modules name variables
  // that the other lines may set.
  for (int pass = 0; pass < 2; ++pass) {
    for (int number = 1; number <= int(lines.size()); ++number) {
      ScenarioLine l;
      l.where = name + ":" + std::to_string(number) + ": ";
      l.split(lines[size_t(number) - 1]);
      if (l.done()) continue;
      std::string word = l.word("a command");
      const Command* command = nullptr;
      for (const Command& candidate : kCommands)
        if (word == candidate.word) command = &candidate;
      if ((command && command->target) != (pass == 0)) continue;
      if (!command) l.fail("unknown command " + quote(word));
      r.number = number;
      command->read(l, r);
      l.finish();
    }
    if (pass == 0 && r.has_target && on_target) on_target(r.sc);
  }
  Scenario& sc = r.sc;
  if (!r.has_target) throw InputError(name + ": no \"panel FILE\" or \"gauge FILE\" line");
  if (!r.has_end) sc.end = r.last_action + 1;
  if (sc.end < r.last_action) throw InputError(name + ": the end comes before the last action");
  return sc;
}

std::string scenario_text(const Scenario& sc) {
  std::string out;
  for (const Command& c : kCommands) c.write(sc, out);
  return out;
}

Scenario load_scenario(const std::string& path,
                       const std::function<void(const Scenario&)>& on_target) {
  // A scenario of an hour with an action in every frame is a few megabytes; a file far larger
  // is refused before it is read, as its steps would not fit in the workbench's memory.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (file && file.tellg() > std::streamoff(kMaxScenarioBytes))
    throw InputError(path + ": " + std::to_string(file.tellg() / (1 << 20)) +
                     " MB, more than a scenario may hold (" +
                     std::to_string(kMaxScenarioBytes >> 20) + " MB)");
  file.close();
  std::optional<std::string> text = read_file(path);
  if (!text) throw InputError(path + ": cannot read the scenario");
  return parse_scenario(*text, path, on_target);
}

std::string scenario_file(const std::string& scenario_path, const std::string& file) {
  std::string folder = folder_of(scenario_path);
  return folder == "." ? file : join_path(folder, file);
}

// Linear between the ends and held outside them: 10 to 20 over seconds 2 to 6 gives 12.5 at 3. A
// ramp of no length never reaches the division, as one of the two tests catches every finite t.
double ramp_value(const ScenarioStep& r, double t) {
  if (t <= r.time) return r.from;
  if (t >= r.until) return r.to;
  return r.from + (r.to - r.from) * (t - r.time) / (r.until - r.time);
}

// The path must not be empty, and needs two points or more if the drag lasts any time, since
// size() - 2 would wrap around. A drag of no length jumps from its first point to its last just
// after its start.
std::pair<int, int> drag_point(const ScenarioStep& d, double t) {
  if (t <= d.time || d.until <= d.time) return t <= d.time ? d.path.front() : d.path.back();
  // Each segment gets an equal share of the time, whatever its length: with three points over 4
  // seconds, t = 3 gives f = 1.5, halfway along the second segment.
  double f = std::min(1.0, (t - d.time) / (d.until - d.time)) * double(d.path.size() - 1);
  // At the end f equals size() - 1, which starts no segment; the limit keeps i on the last one
  // with u = 1, its end point.
  size_t i = std::min(d.path.size() - 2, size_t(f));
  double u = f - double(i);
  auto [x0, y0] = d.path[i];
  auto [x1, y1] = d.path[i + 1];
  return {int(std::lround(x0 + (x1 - x0) * u)), int(std::lround(y0 + (y1 - y0) * u))};
}

}  // namespace core
