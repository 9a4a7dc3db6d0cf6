// A group of the check run in a process of its own, this program started again for it: whatever
// the module does to its process (ends it, crashes it outside a call, hangs it, changes what
// the process holds, writes to its standard output) ends with that process, and the group's
// report says what happened.
#pragma once

#include <string>

#include "host/win32/check/check.h"

namespace host::check {

// How long a group's process may go without a module call starting or ending before it counts
// as hung: a call that does not return is stopped within 2 s, or ends the process in 12.
inline constexpr unsigned kStallMs = 20000;

// A GroupRunner: the group in a process of its own, its report read back, what the module
// wrote to the standard output and error a warning of the group.
Group run_apart(const GroupSpec& group, const std::string& path, const Settings& settings);

// In a process that run_apart started: runs its group on the module and hands the report
// back; true then, and the process should end. False in any other process.
bool serve_apart(const std::string& path, const Settings& settings);

}  // namespace host::check
