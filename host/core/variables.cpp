/*
 * Turns text into variable values and keeps them by token. State files and single assignments both
 * end in apply(), which finds the token, parses the number and only then stores it, so a refused
 * line changes nothing. Errors are thrown as InputError, while a token number that no known
 * variable has only gives a warning. Lines of a file are applied as they are read: those before a
 * bad one stay in the store.
 */
#include "host/core/variables.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "host/core/declared.h"
#include "host/core/paths.h"

namespace core {

std::optional<uint32_t> parse_variable(std::string_view name) {
  if (const VariableInfo* v = known_variable_named(name)) return v->token;
  uint32_t token = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), token);
  // The whole text must be digits that fit 32 bits; 4294967296 is one too many and gives nothing.
  if (ec == std::errc() && end == name.data() + name.size() && !name.empty()) return token;
  return std::nullopt;
}

std::optional<double> parse_number(std::string_view text) {
  std::string s(trim(text));
  if (s.empty()) return std::nullopt;
  // strtod, not from_chars: the cross toolchain's library lacks floating from_chars.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // errno is cleared above because strtod sets it on overflow but never resets it. The end check
  // refuses leftovers, as in "3 4".
  if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
  // strtod also takes hexadecimal; state files are decimal.
  if (s.find_first_of("xX") != std::string::npos) return std::nullopt;
  return v;
}

double VariableStore::get(uint32_t token) const {
  if (token == 0) return 0;
  auto it = values_.find(token);
  return it == values_.end() ? 0 : it->second;
}

void VariableStore::set(uint32_t token, double value) {
  if (token != 0) values_[token] = value;
}

void VariableStore::load_cruise() {
  // Tokens in neither list keep their values. Declared variables come second and win where both
  // lists hold a token.
  for (const auto& v : kVariables) values_[v.token] = v.cruise;
  for (const VariableInfo* v : declared_variables()) values_[v->token] = v->cruise;
}

namespace {

void apply(std::string_view name, std::string_view value, VariableStore& store,
           const std::string& where, std::ostream& warnings) {
  name = trim(name);
  auto token = parse_variable(name);
  if (!token) throw InputError(where + "unknown variable " + quote(name));
  auto number = parse_number(value);
  if (!number)
    throw InputError(where + "malformed number " + quote(trim(value)) + " for " + quote(name));
  if (!known_variable(*token))
    warnings << where << "warning: token " << *token << " is not a variable these gauges read"
             << (*token ? " (a variables file can declare it)\n" : "\n");
  // Token 0 gets this far with its warning, and set() then drops it.
  store.set(*token, *number);
}

}  // namespace

void apply_assignment(std::string_view assignment, VariableStore& store, std::ostream& warnings) {
  auto eq = assignment.find('=');
  if (eq == std::string_view::npos)
    throw InputError("expected NAME=VALUE, got " + quote(assignment));
  apply(assignment.substr(0, eq), assignment.substr(eq + 1), store, "", warnings);
}

void load_state_file(const std::string& path, VariableStore& store, std::ostream& warnings) {
  std::optional<std::string> file = read_file(path);
  if (!file) throw InputError(path + ": cannot read the state file");
  std::istringstream in(*file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view text = line;
    // Cutting the comment first keeps an equals sign inside it from being taken for the
    // assignment's.
    if (auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    if (trim(text).empty()) continue;
    std::string where = path + ":" + std::to_string(number) + ": ";
    auto eq = text.find('=');
    if (eq == std::string_view::npos) throw InputError(where + "expected \"name = value\"");
    apply(text.substr(0, eq), text.substr(eq + 1), store, where, warnings);
  }
}

}  // namespace core
