#include "host/win32/check/check.h"

namespace host::check {

Group check_records(const std::string&) {
  Group g{"records"};
  g.not_run("not run: this group is not built yet");
  return g;
}

}  // namespace host::check
