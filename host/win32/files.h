// Files on Windows: the workbench's paths are UTF-8; the system is called with wide-character
// names, with the long-path prefix where a full path is longer than the system's old limit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);
// A path for the wide file functions: "\\?\" before a full path of more than MAX_PATH - 12
// characters (the most a folder may have), with its separators made backslashes.
std::wstring wide_path(std::string_view path);

// The wide-character file functions for UTF-8 paths of any length.
DWORD file_attributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES: see GetLastError
std::string full_path(const std::string& path);  // "" when the system cannot make one
HMODULE load_library_file(const std::string& path, DWORD flags = 0);
bool copy_file(const std::string& from, const std::string& to);  // over what is there
std::string program_path();                                      // this program's file

// What the system says of an error code, without the full stop: "Access denied".
std::string system_message(DWORD code);
// The code and what the system says of it: "error 126: The specified module could not be
// found", a system error number in decimal as Windows documents them, a status code in hex.
std::string system_error(DWORD code);

// A file as the system knows it, whatever the path it was reached by.
struct FileId {
  DWORD volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> file_id(HANDLE file);
// The file at `path` itself (a link is not followed where the system tells links apart).
std::optional<FileId> file_id(const std::string& path);

}  // namespace host
