// The simulator variables that the workbench feeds to gauges: a store of current values by
// token, filled from the catalogue, state files and assignments.
#pragma once

#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/catalogue.h"
#include "host/core/declared.h"
#include "host/core/text.h"

namespace core {

// A catalogue name, or a token number written in decimal.
std::optional<uint32_t> parse_variable(std::string_view name_or_token);

class VariableStore {
 public:
  // Token 0 names no variable and unknown tokens have never been set: both read 0.
  double get(uint32_t token) const;
  void set(uint32_t token, double value);
  void clear() { values_.clear(); }
  void load_cruise();  // every catalogue variable at its default flight state value
  const std::map<uint32_t, double>& values() const { return values_; }

 private:
  std::map<uint32_t, double> values_;
};

// Reads a state file: `name = value` lines, `#` starts a comment. Throws InputError naming the
// file and line for an unreadable file, an unknown name or a malformed number. A token number
// outside the catalogue is set, with a warning line naming the file and line: it may be a typo.
void load_state_file(const std::string& path, VariableStore& store,
                     std::ostream& warnings = std::cerr);
// One `name=value` assignment as given on the command line; warns like load_state_file.
void apply_assignment(std::string_view assignment, VariableStore& store,
                      std::ostream& warnings = std::cerr);
// Parses a whole decimal number (also nan, inf), nothing else around it.
std::optional<double> parse_number(std::string_view text);

}  // namespace core
