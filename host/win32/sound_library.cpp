#include "host/win32/sound_library.h"

#include <windows.h>

#include <string>
#include <vector>

#include "host/core/paths.h"
#include "host/win32/files.h"

namespace host {

namespace {

std::string program_folder() {
  const std::string self = program_path();
  return self.empty() ? "" : core::folder_of(self);
}

// The folder's full path in lower case, for comparing folders.
std::wstring full_folder(const std::wstring& folder) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return {};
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
  return load_library_file(path, LOAD_WITH_ALTERED_SEARCH_PATH) != nullptr;
}

namespace {

// The DLL search without the given folders (full, lower case): the system folder and the
// folders added as user folders, which are the current folder and those of PATH but these.
// Returns the added folders' cookies.
std::vector<DLL_DIRECTORY_COOKIE> search_without(const std::wstring& a, const std::wstring& b) {
  std::vector<DLL_DIRECTORY_COOKIE> cookies;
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
    if (!folder.empty() && folder != a && folder != b)
      if (DLL_DIRECTORY_COOKIE c = AddDllDirectory(folder.c_str())) cookies.push_back(c);
    at = end + 1;
  }
  return cookies;
}

constexpr wchar_t kLibrary[] = L"GaugeSound";

// The search a SoundLibrary leaves behind when it ends: the usual one without the program's
// folder, so that a module loaded later finds what it imports from PATH or the current folder
// as before. The next SoundLibrary takes these folders out again, since its own may be one.
std::vector<DLL_DIRECTORY_COOKIE>& search_left() {
  static std::vector<DLL_DIRECTORY_COOKIE> cookies;
  return cookies;
}

}  // namespace

void hide_silent_sound_library() {
  const std::wstring self = full_folder(wide(program_folder()));
  search_without(self, self);
}

const char* sound_mode_name(SoundMode mode) {
  switch (mode) {
    case SoundMode::Held: return "held";
    case SoundMode::Findable: return "findable";
    case SoundMode::Absent: break;
  }
  return "absent";
}

SoundLibrary::SoundLibrary(const std::string& folder)
    : folder_(full_folder(wide(folder.empty() ? program_folder() : folder))),
      path_(folder_ + L"\\gaugesound.dll") {
  if (loaded()) {
    problem_ = "a GaugeSound library was loaded in the process before";
    return;
  }
  if (GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
    problem_ = "no GaugeSound.dll in " + (folder.empty() ? program_folder() : folder);
    return;
  }
  for (auto c : search_left()) RemoveDllDirectory(c);
  search_left().clear();
  search_ = search_without(full_folder(wide(program_folder())), folder_);
}

SoundLibrary::~SoundLibrary() {
  if (!problem_.empty()) return;
  set(SoundMode::Absent);
  release_strays();  // what the modules kept: the process is left as it was found
  for (auto c : search_) RemoveDllDirectory(c);
  const std::wstring self = full_folder(wide(program_folder()));
  search_left() = search_without(self, self);
}

bool SoundLibrary::loaded() { return GetModuleHandleW(kLibrary) != nullptr; }

bool SoundLibrary::set(SoundMode mode) {
  if (!problem_.empty()) return mode != SoundMode::Held;
  mode_ = mode;
  if (mode == SoundMode::Absent && cookie_) {
    RemoveDllDirectory(cookie_);
    cookie_ = nullptr;
  } else if (mode != SoundMode::Absent && !cookie_) {
    cookie_ = AddDllDirectory(folder_.c_str());
  }
  if (mode == SoundMode::Held) {
    // A module that released the host's reference unloaded the library: the handle is stale.
    if (!held_ || !loaded()) held_ = LoadLibraryW(path_.c_str());
    return held_ != nullptr;
  }
  if (held_ && loaded()) FreeLibrary(held_);
  held_ = nullptr;
  return true;
}

int SoundLibrary::release_strays() {
  if (!problem_.empty()) return 0;  // the library found loaded is not this one's to release
  int n = 0;
  while (HMODULE h = GetModuleHandleW(kLibrary)) {
    FreeLibrary(h);
    if (++n > 10000) break;  // one that does not unload (loaded as another library's import)
  }
  if (!held_) return n;
  held_ = nullptr;
  set(SoundMode::Held);
  return n > 0 ? n - 1 : 0;
}

}  // namespace host
