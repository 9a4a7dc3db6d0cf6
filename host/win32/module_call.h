// Calling into a module: every function a module exports to the host is __stdcall. A call goes
// through a thunk that checks the stack pointer afterwards (a function of another calling
// convention leaves it moved) and under a guard that turns a crash into a reported fault.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace host {

struct CallResult {
  bool ok = true;
  uint32_t eax = 0;   // the integer result
  double value = 0;   // the floating-point result of a value callback
  std::string fault;  // what went wrong when !ok
};

enum class Returns { Nothing, Integer, Double };

CallResult call_module(const void* function, std::initializer_list<uint32_t> args, Returns returns);

// Fails the module call in progress: a panel service that a module called wrongly records why
// and returns to the module as usual; call_module then reports the call failed for the first
// reason recorded. Outside a module call it does nothing.
void fail_module_call(const std::string& reason);
// Whether a module call is in progress on this thread.
bool in_module_call();
// Whether the module call in progress has failed so, and the services it calls now do nothing.
bool module_call_failed();

// Ends the module call in progress at once with a fault, through the exception dispatcher and
// past every frame between (no destructor of theirs runs): only for a service that cannot
// return, the trap of an unsupported one, whose caller's arguments are unknown.
[[noreturn]] void abort_module_call(const std::string& reason);

// While it lives, a module call on the thread that made it that has not returned after
// `limit_ms` ends with a fault, as a crash does: the code of the called module is made
// unreachable, so that the thread faults as soon as it runs the module's code again, at once
// when it loops there, on its way back when it waits in the system. A call that stays in the
// system far longer (blocked for ever) cannot be ended safely: the process then ends, with a
// line on the standard error that names the module.
class CallTimeLimit {
 public:
  explicit CallTimeLimit(unsigned limit_ms);
  ~CallTimeLimit();
  CallTimeLimit(const CallTimeLimit&) = delete;
  CallTimeLimit& operator=(const CallTimeLimit&) = delete;

  struct Watch;

 private:
  std::unique_ptr<Watch> watch_;
};

}  // namespace host
