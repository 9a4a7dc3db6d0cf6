#include "host/win32/sound_library.h"

#include <windows.h>

#include <string>

#include "host/core/paths.h"

namespace host {

namespace {

std::string program_folder() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return "";
  return core::folder_of(std::string(self, length));
}

std::wstring wide(const std::string& s) {
  std::wstring out(s.size() + 1, L'\0');
  out.resize(MultiByteToWideChar(CP_ACP, 0, s.c_str(), int(s.size()), out.data(), int(out.size())));
  return out;
}

// The folder's full path in lower case, for comparing folders.
std::wstring full_folder(const std::wstring& folder) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return L"";
  std::wstring out(full, n);
  while (out.size() > 3 && (out.back() == L'\\' || out.back() == L'/')) out.pop_back();
  for (auto& c : out) c = towlower(c);
  return out;
}

}  // namespace

bool load_silent_sound_library() {
  const std::string folder = program_folder();
  if (folder.empty()) return false;
  const std::string path = core::join_path(folder, "GaugeSound.dll");
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) != nullptr;
}

void hide_silent_sound_library() {
  const std::wstring self = full_folder(wide(program_folder()));
  std::wstring folders;
  wchar_t current[MAX_PATH];
  if (DWORD n = GetCurrentDirectoryW(MAX_PATH, current); n > 0 && n < MAX_PATH)
    folders = std::wstring(current, n) + L";";
  if (DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0)) {
    std::wstring path(n, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), n));
    folders += path;
  }
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS);
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(L';', at);
    if (end == std::wstring::npos) end = folders.size();
    const std::wstring folder = full_folder(folders.substr(at, end - at));
    if (!folder.empty() && folder != self) AddDllDirectory(folder.c_str());
    at = end + 1;
  }
}

}  // namespace host
