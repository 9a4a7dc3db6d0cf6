/*
 * Trims, folds and compares text byte by byte, and reads whole files without changing their line
 * ends.
 */
#include "host/core/text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace core {

namespace {

// The cast matters: isspace and tolower are undefined for negative values, which a plain char
// above 127 may have.
bool space(char c) { return std::isspace(static_cast<unsigned char>(c)); }
char lower_char(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower_char);
  return out;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  // Passing both ends makes texts of different lengths unequal without reading past the shorter.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lower_char(x) == lower_char(y); });
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), {}};
  // A read error midway gives nothing rather than half a file.
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace core
