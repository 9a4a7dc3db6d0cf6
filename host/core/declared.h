// Variables and key events that the panel's catalogue does not know, declared in a module's
// variables file, and the lookups that see them beside the catalogue's own.
//
// A variables file (NAME.vars beside the module NAME.gau, or --vars FILE) holds lines of
//
//   var TOKEN NAME UNIT DEFAULT LOW HIGH MEANING...
//   event ID NAME...
//
// `#` starts a comment. TOKEN and ID are whole numbers (token 0 names no variable); NAME is a
// letter or `_` followed by letters, digits and `_`, as `--set NAME=VALUE` names it; UNIT is one
// word; DEFAULT (the default flight state), LOW and HIGH (the live window's slider) are finite
// numbers with LOW < HIGH and DEFAULT between them; MEANING is the rest of the line. An event's
// name is the rest of its line, as lines of key events show it. Declared variables join the
// catalogue's at run time: the default flight state, names in --set, state files and scenarios,
// `vars`, the live window's sliders and the check's values.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/catalogue.h"

namespace core {

struct DeclaredVariable {
  uint32_t token;
  std::string name, unit;
  double cruise;
  Range range;
  std::string meaning;
  int line;
};

struct DeclaredEvent {
  uint32_t id;
  std::string name;
  int line;
};

struct VarsFile {
  std::string path;
  std::vector<DeclaredVariable> variables;
  std::vector<DeclaredEvent> events;
};

// Throws InputError "PATH:LINE: ..." for a malformed line, a repeated token, id or name, or a
// token, id or name that the panel's catalogue has already.
VarsFile parse_vars_file(std::string_view text, const std::string& path);
VarsFile load_vars_file(const std::string& path);

// Adds a file's variables and events to those known at run time. Declaring what another file
// declared alike again is allowed; declaring it otherwise throws InputError naming both lines.
// Nothing of the file is added when it throws.
void declare(const VarsFile& file);
void forget_declarations();  // back to the catalogue alone (for tests)

// The catalogue's row or a declared one; null when neither has it.
const VariableInfo* known_variable(uint32_t token);
const VariableInfo* known_variable_named(std::string_view name);
// The name of a catalogue or declared key event, or null.
const char* known_event_name(uint32_t id);
// Whether a variables file declared the token (not the catalogue).
bool declared(uint32_t token);
// The slider range of a known variable; kUnknownRange for any other.
Range known_range(uint32_t token);

// The declared variables and events, in the order they were declared.
const std::vector<const VariableInfo*>& declared_variables();
const std::deque<DeclaredEvent>& declared_events();

}  // namespace core
