/*
 * Turns the text of variables files into checked rows and keeps the accepted ones in one
 * process-wide store that the lookups search after the catalogue. Parsing reads a line at a time
 * through a small word cursor and throws InputError at the first bad line, without touching the
 * store. Declaring then compares the parsed rows with those stored and adds the new ones once
 * every comparison has passed. The lookups hand out pointers into the store, which stay good until
 * the declarations are forgotten. The store has no lock of its own.
 */
#include "host/core/declared.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <sstream>

#include "host/core/paths.h"
#include "host/core/text.h"
#include "host/core/variables.h"

namespace core {

namespace {

// The words of a line, and the rest of it from a word on.
struct Words {
  // A view of the caller's line, so the words that `next` returns last no longer than that line
  // and are copied into strings to be kept.
  std::string_view text;
  std::string where;
  // Offset of the first character not yet read; after `next` it rests on the blank behind the word
  // or at the end of the text.
  size_t at = 0;

  [[noreturn]] void fail(const std::string& why) const { throw InputError(where + why); }
  // `what` names the missing item in the error, so a line that stops early says which field it
  // lacks.
  std::string_view next(const char* what) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at >= text.size()) fail(std::string("expected ") + what);
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    std::string_view w = text.substr(at, end - at);
    at = end;
    return w;
  }
  std::string rest(const char* what) {
    std::string_view r = trim(text.substr(std::min(at, text.size())));
    if (r.empty()) fail(std::string("expected ") + what);
    return std::string(r);
  }
  // from_chars takes neither a sign nor a leading blank, and the end check refuses trailing
  // characters: "12" gives 12, while "-1", "12x" and 4294967296, one past the 32-bit range, are
  // all malformed.
  uint32_t whole(const char* what) {
    std::string_view w = next(what);
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size())
      fail(std::string("malformed ") + what + " " + quote(w) + ": a whole number");
    return v;
  }
  double number(const char* what) {
    std::string_view w = next(what);
    auto v = parse_number(w);
    // Infinities and NaN must stop here: NaN compares false with everything, so a NaN default
    // would slip through the later test against the slider's ends.
    if (!v || !std::isfinite(*v))
      fail(std::string("malformed ") + what + " " + quote(w) + ": a finite number");
    return *v;
  }
};

// Letters are compared as ASCII ranges, so the answer does not depend on the locale.
bool is_name(std::string_view n) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (n.empty() || !letter(n[0])) return false;
  for (char c : n)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string at_line(const std::string& path, int line) {
  return path + ":" + std::to_string(line) + ": ";
}

// What has been declared: rows that point into strings kept here for the process's life.
struct Known {
  // Deques, because growing one at its end leaves its elements in place. The rows hold pointers to
  // these characters and `variables` holds pointers to the rows; a vector would move them and
  // leave both dangling.
  std::deque<std::string> text;
  std::deque<VariableInfo> rows;
  std::vector<const VariableInfo*> variables;
  std::vector<DeclaredVariable> variable_sources;  // beside `variables`, with file and line
  // Run parallel to `variable_sources` and `events`: index i gives the path of the file that
  // declared entry i, so each pair must grow together.
  std::vector<std::string> variable_files, event_files;
  std::deque<DeclaredEvent> events;

  const char* keep(const std::string& s) { return text.emplace_back(s).c_str(); }
};

Known& known() {
  static Known k;
  return k;
}

// The line is left out of the comparison, so the same declaration at another place in another file
// still counts as the same.
bool same(const DeclaredVariable& a, const DeclaredVariable& b) {
  return a.token == b.token && a.name == b.name && a.unit == b.unit && a.cruise == b.cruise &&
         a.range.low == b.range.low && a.range.high == b.range.high && a.meaning == b.meaning;
}

}  // namespace

VarsFile parse_vars_file(std::string_view text, const std::string& path) {
  VarsFile file{path, {}, {}};
  std::istringstream in{std::string(text)};
  std::string raw;
  // Blank and comment lines are counted too, so the number in an error matches what an editor
  // shows.
  for (int number = 1; std::getline(in, raw); ++number) {
    // The cut falls at the first `#` anywhere, even inside a meaning or an event's name. It also
    // takes the carriage return of a commented line; the next step drops it from the others.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (trim(raw).empty()) continue;
    Words l{raw, at_line(path, number)};
    const std::string_view kind = l.next("var or event");
    if (kind == "var") {
      DeclaredVariable v{.line = number};
      v.token = l.whole("token");
      if (v.token == 0) l.fail("token 0 names no variable");
      v.name = l.next("a name");
      if (!is_name(v.name))
        l.fail("malformed name " + quote(v.name) + ": a letter or _, then letters, digits and _");
      v.unit = l.next("a unit");
      v.cruise = l.number("default");
      v.range.low = l.number("slider low end");
      v.range.high = l.number("slider high end");
      // Equal ends are refused as well, but the default may sit on either end: "0 0 100" (default,
      // low, high) passes and "5 5 5" fails.
      if (!(v.range.low < v.range.high)) l.fail("the slider's low end must lie below its high end");
      if (v.cruise < v.range.low || v.cruise > v.range.high)
        l.fail(printf_text("the default %g lies outside the slider's range %g to %g", v.cruise,
                           v.range.low, v.range.high));
      v.meaning = l.rest("its meaning");
      // Asks the catalogue alone, not the store, so a file parses alike whatever was declared
      // before it; clashes between files are left to `declare`.
      if (const VariableInfo* c = find_variable(v.token))
        l.fail("token " + std::to_string(v.token) + " is the panel's own " + c->name +
               ": leave it out");
      if (const VariableInfo* c = find_variable_named(v.name))
        l.fail(quote(v.name) + " is the panel's own token " + std::to_string(c->token) +
               ": choose another name");
      for (const DeclaredVariable& o : file.variables) {
        if (o.token == v.token)
          l.fail("token " + std::to_string(v.token) + " is declared already on line " +
                 std::to_string(o.line));
        if (o.name == v.name)
          l.fail(quote(v.name) + " is declared already on line " + std::to_string(o.line));
      }
      file.variables.push_back(v);
    } else if (kind == "event") {
      DeclaredEvent e{.line = number};
      e.id = l.whole("event id");
      e.name = l.rest("its name");
      if (const EventInfo* c = find_event(e.id))
        l.fail("event " + std::to_string(e.id) + " is the panel's own " + quote(c->name) +
               ": leave it out");
      for (const DeclaredEvent& o : file.events)
        if (o.id == e.id)
          l.fail("event " + std::to_string(e.id) + " is declared already on line " +
                 std::to_string(o.line));
      file.events.push_back(e);
    } else {
      l.fail("unknown declaration " + quote(kind) + ": \"var\" or \"event\"");
    }
  }
  return file;
}

VarsFile load_vars_file(const std::string& path) {
  std::optional<std::string> text = read_file(path);
  if (!text) throw InputError(path + ": cannot read the variables file");
  return parse_vars_file(*text, path);
}

// Works in two passes: the first compares and may throw, the second stores. Repeats within `file`
// are not looked for, as parse_vars_file has refused them already.
void declare(const VarsFile& file) {
  Known& k = known();
  std::vector<const DeclaredVariable*> fresh_variables;
  std::vector<const DeclaredEvent*> fresh_events;
  for (const DeclaredVariable& v : file.variables) {
    bool again = false;
    for (size_t i = 0; i < k.variable_sources.size(); ++i) {
      const DeclaredVariable& o = k.variable_sources[i];
      // Sharing either the token or the name is enough to be compared in full. With 900 `a`
      // stored, both 900 `b` and 901 `a` are conflicts.
      if (o.token != v.token && o.name != v.name) continue;
      if (!same(o, v))
        throw InputError(at_line(file.path, v.line) + "token " + std::to_string(v.token) + " " +
                         quote(v.name) + " differs from " + at_line(k.variable_files[i], o.line) +
                         "token " + std::to_string(o.token) + " " + quote(o.name));
      again = true;
    }
    // These pointers lead into `file`, which outlives the call; the strings are copied when
    // stored.
    if (!again) fresh_variables.push_back(&v);
  }
  for (const DeclaredEvent& e : file.events) {
    bool again = false;
    for (size_t i = 0; i < k.events.size(); ++i) {
      if (k.events[i].id != e.id) continue;
      if (k.events[i].name != e.name)
        throw InputError(at_line(file.path, e.line) + "event " + std::to_string(e.id) + " " +
                         quote(e.name) + " differs from " +
                         at_line(k.event_files[i], k.events[i].line) + quote(k.events[i].name));
      again = true;
    }
    if (!again) fresh_events.push_back(&e);
  }
  // The text goes into the store before the row that points to it, and the row before the pointer
  // to it.
  for (const DeclaredVariable* v : fresh_variables) {
    k.rows.push_back(
        {v->token, k.keep(v->name), k.keep(v->unit), v->cruise, v->range, k.keep(v->meaning)});
    k.variables.push_back(&k.rows.back());
    k.variable_sources.push_back(*v);
    k.variable_files.push_back(file.path);
  }
  for (const DeclaredEvent* e : fresh_events) {
    k.events.push_back(*e);
    k.event_files.push_back(file.path);
  }
}

// Frees the rows and their text, so pointers got earlier from the lookups to declared entries must
// not be used afterwards.
void forget_declarations() { known() = Known{}; }

const VariableInfo* known_variable(uint32_t token) {
  if (const VariableInfo* v = find_variable(token)) return v;
  for (const VariableInfo* v : known().variables)
    if (v->token == token) return v;
  return nullptr;
}

const VariableInfo* known_variable_named(std::string_view name) {
  if (const VariableInfo* v = find_variable_named(name)) return v;
  for (const VariableInfo* v : known().variables)
    if (name == v->name) return v;
  return nullptr;
}

const char* known_event_name(uint32_t id) {
  if (const EventInfo* e = find_event(id)) return e->name;
  for (const DeclaredEvent& e : known().events)
    if (e.id == id) return e.name.c_str();
  return nullptr;
}

// The catalogue has to be ruled out first, since known_variable finds its rows too.
bool declared(uint32_t token) { return !find_variable(token) && known_variable(token); }

Range known_range(uint32_t token) {
  const VariableInfo* v = known_variable(token);
  return v ? v->range : kUnknownRange;
}

const std::vector<const VariableInfo*>& declared_variables() { return known().variables; }
const std::deque<DeclaredEvent>& declared_events() { return known().events; }

}  // namespace core
