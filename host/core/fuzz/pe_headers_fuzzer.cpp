// libFuzzer target: any bytes given to the module header check are accepted or refused with one
// line, never a crash or a read outside the input; reading what the file holds (its exports and
// version resource) answers the same.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/core/pe_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer = core::check_module_headers(std::span(data, size));
  if (answer.find('\n') != std::string::npos) std::abort();
  if (!answer.empty() && !answer.starts_with("not a module (") &&
      !answer.starts_with("not a loadable module: "))
    std::abort();
  core::ModuleFile contents;
  if (core::read_module_file(std::span(data, size), contents) != answer) std::abort();
  return 0;
}
