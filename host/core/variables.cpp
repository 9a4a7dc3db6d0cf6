#include "host/core/variables.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "host/core/paths.h"

namespace core {

namespace {

// Every token a gauge of the panel reads, in token order, with its value in a steady cruise.
constexpr VariableInfo kCatalogue[] = {
    {39, "adf_bearing", "degrees", "bearing of the tuned radio station, clockwise from the nose", 35},
    {59, "bearing2", "degrees", "second station bearing, clockwise from the nose (double-bar pointer)", 310},
    {69, "flaps_needle", "part", "deflection shown by the flaps indicator's lower needle, -127 left to 127 right", 0},
    {78, "pitch", "degrees", "pitch attitude, nose up positive", 2.5},
    {80, "bank", "degrees", "bank attitude, left wing down positive", 0},
    {81, "heading", "degrees", "magnetic heading", 75},
    {103, "autopilot_master", "bool", "autopilot master switch: 0 off, 1 on", 1},
    {105, "autopilot_nav", "bool", "autopilot navigation mode: 0 off, 1 engaged", 0},
    {106, "autopilot_heading", "bool", "autopilot heading mode: 0 off, 1 engaged", 1},
    {107, "set_direction", "degrees", "direction set with the RMI knob, shown by the marker", 120},
    {108, "autopilot_altitude", "bool", "autopilot altitude mode: 0 off, 1 engaged", 1},
    {112, "autopilot_approach", "bool", "autopilot approach mode: 0 off, 1 engaged", 0},
    {113, "autopilot_back_course", "bool", "autopilot back-course mode: 0 off, 1 engaged", 0},
    {115, "autopilot_airspeed", "bool", "autopilot airspeed mode: 0 off, 1 engaged", 0},
    {117, "autopilot_mach", "bool", "autopilot Mach mode: 0 off, 1 engaged", 0},
    {120, "vertical_speed_marker", "ft/min", "vertical speed shown by the VSI's rim marker", 500},
    {128, "throttle1_position", "part", "engine 1 throttle lever position, 0 idle to 16384 full", 11469},
    {163, "throttle2_position", "part", "engine 2 throttle lever position, 0 idle to 16384 full", 11469},
    {198, "throttle3_position", "part", "engine 3 throttle lever position, 0 idle to 16384 full", 11469},
    {233, "throttle4_position", "part", "engine 4 throttle lever position, 0 idle to 16384 full", 11469},
    {329, "flaps_position", "part", "flap position, 0 retracted to 16384 landing", 0},
    {333, "gear_extension", "part", "undercarriage extension, 0 retracted, above 16380 down", 0},
    {556, "vertical_speed", "ft/s", "vertical speed, climb positive", 0},
    {567, "egt", "Rankine", "exhaust gas temperature", 1572},
    {791, "fuel_quantity", "part", "total fuel quantity, 53486 is 5000 lb (50 on the dial)", 34230},
    {848, "autopilot_gps", "bool", "autopilot GPS mode: 0 off, 1 engaged", 0},
    {895, "fuel_valve1", "bool", "engine 1 fuel valve: 0 closed, 1 open", 1},
    {896, "fuel_valve2", "bool", "engine 2 fuel valve: 0 closed, 1 open", 1},
    {897, "fuel_valve3", "bool", "engine 3 fuel valve: 0 closed, 1 open", 1},
    {898, "fuel_valve4", "bool", "engine 4 fuel valve: 0 closed, 1 open", 1},
};

}  // namespace

std::span<const VariableInfo> catalogue() { return kCatalogue; }

const VariableInfo* find_variable(uint32_t token) {
  for (const auto& v : kCatalogue)
    if (v.token == token) return &v;
  return nullptr;
}

std::optional<uint32_t> parse_variable(std::string_view name) {
  for (const auto& v : kCatalogue)
    if (name == v.name) return v.token;
  uint32_t token = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), token);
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
  for (const auto& v : kCatalogue) values_[v.token] = v.cruise;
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
  if (!find_variable(*token))
    warnings << where << "warning: token " << *token << " is not a variable these gauges read\n";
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
  std::ifstream in(path);
  if (!in) throw InputError(path + ": cannot read the state file");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view text = line;
    if (auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    if (trim(text).empty()) continue;
    std::string where = path + ":" + std::to_string(number) + ": ";
    auto eq = text.find('=');
    if (eq == std::string_view::npos)
      throw InputError(where + "expected \"name = value\"");
    apply(text.substr(0, eq), text.substr(eq + 1), store, where, warnings);
  }
}

}  // namespace core
