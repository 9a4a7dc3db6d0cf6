/*
 * Works on path text alone, without asking the file system, and takes both slash kinds as
 * separators.
 */
#include "host/core/paths.h"

#include <cctype>

namespace core {

bool is_absolute(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '/' || path[2] == '\\');
}

std::string folder_of(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return ".";
  // A slash at 0 is the root itself and is kept: "/x" gives "/", not an empty string.
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

std::string join_path(std::string_view folder, std::string_view name) {
  if (is_absolute(name) || folder.empty()) return std::string(name);
  // A folder with both kinds, or with neither, takes "/"; "a\b" with "c/d" gives "a\b\c\d".
  bool windows =
      folder.find('\\') != std::string_view::npos && folder.find('/') == std::string_view::npos;
  char sep = windows ? '\\' : '/';
  std::string out(folder);
  if (out.back() != '/' && out.back() != '\\') out += sep;
  for (char c : name) out += (c == '/' || c == '\\') ? sep : c;
  return out;
}

std::string file_stem(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  // A leading dot belongs to the name: ".rc" stays whole, while "a.tar.gz" gives "a.tar".
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

std::string quote(std::string_view text) {
  constexpr size_t kLimit = 80;
  bool cut = text.size() > kLimit;
  std::string out = "\"";
  // 77 characters and the three dots make 80 between the quotes.
  out.append(cut ? text.substr(0, kLimit - 3) : text);
  out.append(cut ? "...\"" : "\"");
  return out;
}

}  // namespace core
