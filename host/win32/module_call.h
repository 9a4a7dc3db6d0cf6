// Calling into a module: every function a module exports to the host is __stdcall. A call goes
// through a thunk that checks the stack pointer afterwards (a function of another calling
// convention leaves it moved) and under a guard that turns a crash into a reported fault. The
// floating-point settings a module may change are put back after every call, and the system
// loader's call of a module's DllMain runs under the same time limit as the module's functions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace host {

// How long a module call may take before it is stopped: 36 frames of the panel, where a call
// takes microseconds.
inline constexpr unsigned kCallLimitMs = 2000;

struct CallResult {
  bool ok = true;
  uint32_t eax = 0;   // the integer result
  double value = 0;   // the floating-point result of a value callback
  std::string fault;  // what went wrong when !ok
};

enum class Returns { Nothing, Integer, Double };

// `what` names the call ("ZB_Quen_Throt: service callback at PreKill (12)") for a stopped call
// and for the record of calls.
CallResult call_module(const void* function, std::initializer_list<uint32_t> args, Returns returns,
                       const std::string& what);

// The system loader's LoadLibrary of a module file (its full path), which runs the module's
// DllMain, and its FreeLibrary, under the thread's time limit: a DllMain that does not return
// is stopped (the loader then refuses the module). Null, with `fault` set, when it does not
// load.
HMODULE load_library(const std::string& full_path, std::string& fault);
// `name` is the module's, for the record; returns why its DllMain failed, or nothing.
std::string free_library(HMODULE module, const std::string& name);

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
// system far longer (blocked for ever) cannot be ended safely: the process then ends, with
// exit status 1 and a line on the standard error that names the call. Make it before any
// module is loaded: its thread is started then, as a module's DllMain cannot hold it up.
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

// While it lives, a module call or DllMain on this thread that leaves the x87 control word, the
// SSE control bits or the current folder otherwise than it was given them fails, naming what
// it changed: the simulator's own code runs on with what a module leaves. Without it they are
// put back all the same, the current folder excepted.
class StrictCalls {
 public:
  StrictCalls();
  ~StrictCalls();
  StrictCalls(const StrictCalls&) = delete;
  StrictCalls& operator=(const StrictCalls&) = delete;

 private:
  bool outer_;
};

// A record of the module calls of a process that outlives it, kept in memory that a watching
// process shares: what was being called when the process died, and whether it still moves.
struct CallRecord {
  volatile uint32_t progress = 0;  // counts every start and end of a call
  volatile uint32_t in_call = 0;   // whether one is under way
  char what[400] = "";             // the call under way, or the last one
  char ending[400] = "";           // why the process ended itself, when it did
  volatile uint32_t crashed = 0;   // it did on a crash, not in the call under way
};
// Module calls are written into `record` from now on (null: no longer).
void record_calls(CallRecord* record);

}  // namespace host
