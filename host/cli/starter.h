// The templates of the starter gauge that gaugebench new writes (host/cli/starter/), compiled
// into the program by the build.
#pragma once

#include <span>

namespace cli {

struct StarterFile {
  const char* name;  // the template's file name without ".in"
  const char* text;
};

extern const std::span<const StarterFile> kStarterFiles;

}  // namespace cli
