/*
 * Lets the program keep its paths and messages in UTF-8 while Windows is called with
 * wide-character names. Paths are converted on the way in, and text the system gives back is
 * converted on the way out. Failure comes back as a value, such as an empty string or an empty
 * optional, not as an exception of this code's own.
 */
#include "host/win32/files.h"

#include <algorithm>
#include <cstdio>

namespace host {

std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  // UTF-16 never needs more units than UTF-8 has bytes, so one call is enough and the surplus is
  // cut off: a two-byte "é" becomes one unit.
  std::wstring out(s.size(), L'\0');
  out.resize(size_t(
      MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), int(out.size()))));
  return out;
}

std::string utf8(std::wstring_view s) {
  if (s.empty()) return {};
  // The first call only measures, because one UTF-16 unit can take up to three bytes.
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide_path(std::string_view path) {
  std::wstring w = wide(path);
  // With MAX_PATH at 260, a path of up to 247 units is returned as given; so is one that already
  // starts with two backslashes, prefixed or not.
  if (w.size() < MAX_PATH - 12 || w.starts_with(L"\\\\")) return w;
  std::wstring full(w.size() + MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(w.c_str(), DWORD(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return w;
  full.resize(n);
  // Behind the prefix Windows takes the name literally, so the path must be full and use
  // backslashes before it is added.
  std::replace(full.begin(), full.end(), L'/', L'\\');
  // One of the two leading backslashes is dropped: \\server\share becomes \\?\UNC\server\share.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC" + full.substr(1);
  return L"\\\\?\\" + full;
}

namespace {

// The system's words for an error code, without the full stop; empty when it has none.
std::string words(DWORD code) {
  wchar_t text[256] = L"";
  // Inserts are ignored because a system message may hold placeholders such as %1 and no arguments
  // are passed for them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text / sizeof *text, nullptr);
  while (n && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' ' ||
               text[n - 1] == L'.'))
    --n;
  return utf8({text, n});
}

}  // namespace

DWORD file_attributes(const std::string& path) {
  return GetFileAttributesW(wide_path(path).c_str());
}

std::string full_path(const std::string& path) {
  std::wstring name = wide(path), full(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n == 0) return "";
    if (n < full.size()) return utf8({full.data(), n});
    // When the buffer is too small, n is the size needed with the terminator, so the next round
    // normally fits.
    full.resize(n);
  }
}

HMODULE load_library_file(const std::string& path, DWORD flags) {
  return LoadLibraryExW(wide_path(path).c_str(), nullptr, flags);
}

bool copy_file(const std::string& from, const std::string& to) {
  return CopyFileW(wide_path(from).c_str(), wide_path(to).c_str(), FALSE);
}

std::string program_path() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    if (n == 0) return "";
    if (n < self.size()) return utf8({self.data(), n});
    // Unlike GetFullPathNameW, this call does not tell the size needed, only that the buffer was
    // filled, hence the doubling: 260, 520, 1040.
    self.resize(self.size() * 2);
  }
}

std::string system_message(DWORD code) {
  std::string w = words(code);
  return w.empty() ? "error " + std::to_string(code) : w;
}

std::string system_error(DWORD code) {
  char number[24];
  // Code 5 gives "error 5", 0xC0000005 gives "error 0xc0000005".
  std::snprintf(number, sizeof number, code < 0x10000 ? "error %lu" : "error 0x%08lx",
                static_cast<unsigned long>(code));
  std::string w = words(code);
  return w.empty() ? number : number + (": " + w);
}

std::optional<FileId> file_id(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

std::optional<FileId> file_id(const std::string& path) {
  // Asking for attributes only, with all sharing allowed, lets a file that others hold open be
  // identified; backup semantics are what allow a folder to be opened.
  HANDLE f =
      CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  auto id = file_id(f);
  CloseHandle(f);
  return id;
}

}  // namespace host
