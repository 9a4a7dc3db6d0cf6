// The resource script that embeds a gauge's bitmap files in its module.
#pragma once

#include <filesystem>
#include <string>

namespace art {

// The line that embeds the bitmap file `file` as the BITMAP resource `id`. Throws for a path
// that the script cannot quote (one holding a double quote).
std::string resource_line(unsigned id, const std::filesystem::path& file);

}  // namespace art
