#include "host/core/scenario.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "host/core/paths.h"
#include "host/core/text.h"
#include "host/core/variables.h"

namespace core {

namespace {

constexpr double kMaxTime = 3600;  // an hour of panel time is plenty for a scenario

std::string lower_extension(const std::string& path) {
  size_t dot = path.find_last_of("./\\");
  return dot == std::string::npos || path[dot] != '.' ? "" : lower(path.substr(dot));
}

struct Line {
  std::vector<std::string> words;
  size_t next = 0;
  std::string where;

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

// A module name, unless the words left are only numbers.
std::string module_name(Line& l) {
  if (!l.done() && !parse_number(l.words[l.next])) return l.words[l.next++];
  return "";
}

// A click, hold or drag: the gauge, its point (a drag: its path of points), then its duration.
void mouse_step(Line& l, ScenarioStep& s) {
  const bool path = s.kind == ScenarioStep::Kind::Drag;
  s.module = module_name(l);
  do {
    int x = l.coordinate();
    int y = l.coordinate();
    s.path.emplace_back(x, y);
  } while (path && !l.done() && l.words[l.next] != "for");
  if (path && s.path.size() < 2) l.fail("a drag needs a path of two points or more");
  if (s.kind != ScenarioStep::Kind::Click) {
    l.keyword("for");
    double d = l.number("duration");
    if (d < 0 || d > kMaxTime) l.fail("duration must be 0 to 3600 seconds");
    s.until = s.time + d;
  } else {
    s.until = s.time;
  }
}

// A ramp: the variable, its two ends, then the time it ends. The values between the ends of a
// ramp to nan or an infinity would all be that: a set.
void ramp_step(Line& l, ScenarioStep& s) {
  s.token = l.variable();
  s.from = l.number("ramp value");
  s.to = l.number("ramp value");
  l.keyword("until");
  s.until = l.time("time");
  if (s.until < s.time) l.fail("a ramp must end after it starts");
}

// The actions of an "at" line, each with what reads the rest of its line.
struct Action {
  const char* name;
  ScenarioStep::Kind kind;
  void (*read)(Line& l, ScenarioStep& s);
};

const Action kActions[] = {
    {"set", ScenarioStep::Kind::Set, [](Line& l, ScenarioStep& s) { l.assignment(s); }},
    {"ramp", ScenarioStep::Kind::Ramp, ramp_step},
    {"click", ScenarioStep::Kind::Click, mouse_step},
    {"hold", ScenarioStep::Kind::Hold, mouse_step},
    {"drag", ScenarioStep::Kind::Drag, mouse_step},
};

}  // namespace

Scenario parse_scenario(std::string_view text, const std::string& name,
                        const std::function<void(const Scenario&)>& on_target) {
  Scenario sc;
  bool has_target = false, has_end = false;
  double last_time = 0, last_action = 0;
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string raw; std::getline(in, raw);) lines.push_back(raw);
  // The target line first, wherever it is: the variables files of its modules name variables
  // that the other lines may set.
  for (int pass = 0; pass < 2; ++pass) {
    for (int number = 1; number <= int(lines.size()); ++number) {
      std::string raw = lines[size_t(number) - 1];
      if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
      Line l;
      l.where = name + ":" + std::to_string(number) + ": ";
      std::istringstream words(raw);
      for (std::string w; words >> w;) l.words.push_back(w);
      if (l.done()) continue;
      std::string command = l.word("a command");
      if ((command == "panel" || command == "gauge") != (pass == 0)) continue;
      if (command == "panel" || command == "gauge") {
        if (has_target) l.fail("the scenario already has its target");
        sc.panel = command == "panel";
        sc.target = l.word("a file");
        sc.target_line = number;
        bool module = lower_extension(sc.target) == ".gau";
        if (sc.panel && module)
          l.fail("a panel line names a panel file, not the module " + quote(sc.target) +
                 " (use \"gauge FILE.gau\")");
        if (!sc.panel && !module)
          l.fail("a gauge line names a module (.gau), not " + quote(sc.target) +
                 " (use \"panel FILE\" for a panel file)");
        if (sc.panel && !l.done()) sc.window = l.word("a window");
        has_target = true;
      } else if (command == "rate") {
        sc.rate = l.number("rate");
        if (sc.rate < 1 || sc.rate > 100) l.fail("rate must be 1 to 100 frames per second");
      } else if (command == "state") {
        sc.states.push_back(l.word("a file"));
      } else if (command == "set") {
        ScenarioStep s{number, ScenarioStep::Kind::Set};
        l.assignment(s);
        sc.steps.push_back(s);
      } else if (command == "at") {
        ScenarioStep s{.line = number};
        s.time = l.time("time");
        if (s.time < last_time) l.fail("time " + l.words[1] + " is before the line above");
        last_time = s.time;
        std::string action = l.word("an action");
        const Action* a = nullptr;
        for (const Action& candidate : kActions)
          if (action == candidate.name) a = &candidate;
        if (!a) l.fail("unknown action " + quote(action));
        s.kind = a->kind;
        a->read(l, s);
        last_action = std::max(last_action, std::max(s.time, s.until));
        sc.steps.push_back(s);
      } else if (command == "end") {
        sc.end = l.time("time");
        has_end = true;
      } else {
        l.fail("unknown command " + quote(command));
      }
      l.finish();
    }
    if (pass == 0 && has_target && on_target) on_target(sc);
  }
  if (!has_target) throw InputError(name + ": no \"panel FILE\" or \"gauge FILE\" line");
  if (!has_end) sc.end = last_action + 1;
  if (sc.end < last_action) throw InputError(name + ": the end comes before the last action");
  return sc;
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

double ramp_value(const ScenarioStep& r, double t) {
  if (t <= r.time) return r.from;
  if (t >= r.until) return r.to;
  return r.from + (r.to - r.from) * (t - r.time) / (r.until - r.time);
}

std::pair<int, int> drag_point(const ScenarioStep& d, double t) {
  if (t <= d.time || d.until <= d.time) return t <= d.time ? d.path.front() : d.path.back();
  double f = std::min(1.0, (t - d.time) / (d.until - d.time)) * double(d.path.size() - 1);
  size_t i = std::min(d.path.size() - 2, size_t(f));
  double u = f - double(i);
  auto [x0, y0] = d.path[i];
  auto [x1, y1] = d.path[i + 1];
  return {int(std::lround(x0 + (x1 - x0) * u)), int(std::lround(y0 + (y1 - y0) * u))};
}

}  // namespace core
