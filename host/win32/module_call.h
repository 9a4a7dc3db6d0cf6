// Calling into a module: every function a module exports to the host is __stdcall. A call goes
// through a thunk that checks the stack pointer afterwards (a function of another calling
// convention leaves it moved) and under a guard that turns a crash into a reported fault.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace host {

struct CallResult {
  bool ok = true;
  uint32_t eax = 0;     // the integer result
  double value = 0;     // the floating-point result of a value callback
  std::string fault;    // what went wrong when !ok
};

enum class Returns { Nothing, Integer, Double };

CallResult call_module(const void* function, std::initializer_list<uint32_t> args, Returns returns);

// Ends the module call in progress with a fault; used by host services a module must not call.
[[noreturn]] void abort_module_call(const std::string& reason);

}  // namespace host
