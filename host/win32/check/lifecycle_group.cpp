#include "host/win32/check/check.h"

namespace host::check {

Group check_lifecycle(const std::string&, const Settings&) {
  Group g{"lifecycle"};
  g.not_run("not run: this group is not built yet");
  return g;
}

}  // namespace host::check
