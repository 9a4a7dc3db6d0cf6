#include "host/win32/check/check.h"

namespace host::check {

Group check_file(const std::string&) {
  Group g{"file"};
  g.not_run("not run: this group is not built yet");
  return g;
}

}  // namespace host::check
