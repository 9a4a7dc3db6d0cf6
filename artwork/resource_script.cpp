/*
 * Builds one BITMAP statement, refusing a path with a double quote because it would end the quoted
 * name early.
 */
#include "artwork/resource_script.h"

#include <stdexcept>

namespace art {

std::string resource_line(unsigned id, const std::filesystem::path& file) {
  if (file.string().find('"') != std::string::npos)
    throw std::runtime_error("a resource script cannot name " + file.string());
  return std::to_string(id) + " BITMAP \"" + file.string() + "\"\n";
}

}  // namespace art
