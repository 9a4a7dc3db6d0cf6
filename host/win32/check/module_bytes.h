// The whole of a module file, for the groups that read it before, or instead of, loading it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/pe_headers.h"

namespace host::check {

// Returns an empty string, or what keeps the file from being read as a module.
inline std::string read_module_bytes(const std::string& path, std::vector<uint8_t>& bytes) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "no such file";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder, not a module file";
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size < 0) return "cannot read the file";
  if (size_t(size) > core::kMaxModuleFileSize)
    return "not a module (larger than " + std::to_string(core::kMaxModuleFileSize >> 20) + " MiB)";
  bytes.resize(size_t(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return "cannot read the file";
  return {};
}

}  // namespace host::check
