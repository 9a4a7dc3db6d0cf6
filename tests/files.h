// Folders and files of a test's own in the build tree, and the system's shell under Wine for
// what Windows cannot make there (links, file modes, a small disk).
#pragma once

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/text.h"
#include "host/win32/files.h"
#include "tests/support.h"

namespace test {

inline std::string read(const std::string& path) { return core::read_file(path).value_or(""); }

inline bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The Linux path of a Windows one (Wine's own conversion).
inline std::string unix_path(const std::string& path) {
  using Convert = char*(CDECL*)(LPCWSTR);
  auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  char* name = convert ? convert(host::wide(path).c_str()) : nullptr;
  std::string out = name ? name : "";
  if (name) HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// `command` run by /bin/sh; true when it succeeded. Under Wine a Linux program's process handle
// neither waits nor tells its exit status: the shell writes the status to a file, waited for.
inline bool shell(const std::string& command) {
  static int count = 0;
  std::string done = build_dir() + "\\tests\\shell-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(++count) + ".status";
  DeleteFileA(done.c_str());
  std::string script = "{ " + command + "; } >/dev/null 2>&1; echo $? >'" + unix_path(done) +
                       ".part' && mv '" + unix_path(done) + ".part' '" + unix_path(done) + "'";
  std::string line = "\"Z:\\bin\\sh\" -c \"";
  for (char c : script) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  line += '"';
  // Wide, so that a UTF-8 name reaches the shell whole whatever this program's code page.
  std::wstring wide_line = host::wide(line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, wide_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return false;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (int waited = 0; waited < 30000 && !exists(done); waited += 10) Sleep(10);
  std::string status = read(done);
  DeleteFileA(done.c_str());
  return status == "0\n";
}

// An empty folder of the test's own, made anew.
struct Folder {
  std::string path;
  explicit Folder(const std::string& name) : path(build_dir() + "\\tests\\" + name) {
    shell("rm -rf '" + test::unix_path(path) + "'");
    CreateDirectoryA(path.c_str(), nullptr);
  }
  std::string unix_path() const { return test::unix_path(path); }
  // A file in it with `text`; its path.
  std::string file(const std::string& name, const std::string& text) const {
    std::string p = path + "\\" + name;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    return p;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      std::string n = found.cFileName;
      if (n != "." && n != "..") out.push_back(n);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace test
