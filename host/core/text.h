// The text helpers that the readers of the workbench's files and command lines share, and the
// error they throw for bad input.
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

// Bad input from the user: an unknown variable, a malformed number, an unreadable file.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text without the white space (spaces, tabs, line ends) at either end.
std::string_view trim(std::string_view text);
// The text with its ASCII letters in lower case: names of files, sections and keys are
// compared so, as the simulator's Windows file system does.
std::string lower(std::string_view text);
bool same_ignoring_case(std::string_view a, std::string_view b);
// printf into a string, for the one-line messages of reports: at most 255 characters.
template <typename... Args>
std::string printf_text(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The whole file as it is, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

}  // namespace core
