// libFuzzer target: any bytes given to the module header check are accepted or refused with one
// line, never a crash or a read outside the input.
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
  return 0;
}
