#include "host/win32/module_call.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "host/win32/validate.h"

// int32_t host_call_stdcall(const void* fn, const uint32_t* args, uint32_t count,
//                           uint32_t* eax, double* st0)
// Pushes the arguments right to left, calls, stores EAX and (when st0 is not null) pops ST0,
// and returns how far the callee moved the stack pointer: 0 for a __stdcall function.
asm(R"(
    .text
    .globl _host_call_stdcall
_host_call_stdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %edi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl 24(%ebp), %ecx
    testl %ecx, %ecx
    jz 3f
    fstpl (%ecx)
3:  movl %esp, %eax
    subl %edi, %eax
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

extern "C" int32_t host_call_stdcall(const void* fn, const uint32_t* args, uint32_t count,
                                     uint32_t* eax, double* st0);

namespace host {

namespace {

constexpr DWORD kAbortCode = 0xE0474200;  // raised by abort_module_call

struct Guard {
  void* jump[5];
  void* seh_head;
  DWORD code = 0;
  void* address = nullptr;
  ULONG_PTR access[2]{};
  std::string reason;
};

// Module calls run one at a time on the thread that makes them.
thread_local Guard* active_guard = nullptr;

void* seh_head() {
  void* p;
  asm volatile("movl %%fs:0, %0" : "=r"(p));
  return p;
}

void set_seh_head(void* p) { asm volatile("movl %0, %%fs:0" : : "r"(p) : "memory"); }

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  Guard* g = active_guard;
  DWORD code = info->ExceptionRecord->ExceptionCode;
  // Only errors end the call; notifications such as debug output continue.
  if (!g || (code < 0xC0000000 && code != kAbortCode)) return EXCEPTION_CONTINUE_SEARCH;
  g->code = code;
  g->address = info->ExceptionRecord->ExceptionAddress;
  if (code == EXCEPTION_ACCESS_VIOLATION && info->ExceptionRecord->NumberParameters >= 2) {
    g->access[0] = info->ExceptionRecord->ExceptionInformation[0];
    g->access[1] = info->ExceptionRecord->ExceptionInformation[1];
  }
  __builtin_longjmp(g->jump, 1);
}

void install_handler() {
  static PVOID handler = AddVectoredExceptionHandler(1, on_exception);
  (void)handler;
}

std::string describe(const Guard& g) {
  char text[200];
  switch (g.code) {
    case kAbortCode: return g.reason;
    case EXCEPTION_ACCESS_VIOLATION:
      std::snprintf(text, sizeof text, "crashed at 0x%08lx: %s of address 0x%08lx",
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(g.address)),
                    g.access[0] == 1   ? "write"
                    : g.access[0] == 8 ? "execution"
                                       : "read",
                    static_cast<unsigned long>(g.access[1]));
      return text;
    case EXCEPTION_STACK_OVERFLOW: return "overflowed the stack";
    default:
      std::snprintf(text, sizeof text, "crashed at 0x%08lx with exception 0x%08lx",
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(g.address)),
                    static_cast<unsigned long>(g.code));
      return text;
  }
}

// A call that has not returned after the limit, and has since been kept out of its module's
// code for this long, waits in the system for good.
constexpr ULONGLONG kUnstoppableMs = 10000;

}  // namespace

struct CallTimeLimit::Watch {
  unsigned limit_ms;
  Watch* outer = nullptr;  // the limit this one replaced on its thread
  HANDLE stop = nullptr, watchdog = nullptr;
  CRITICAL_SECTION lock;
  // Under the lock:
  uint32_t serial = 0;  // odd while an outermost module call runs
  ULONGLONG started = 0;
  const void* function = nullptr;
  uint32_t stopped = 0;  // the serial of the call whose module was made unreachable
  ULONGLONG stopped_at = 0;
  struct Section {
    void* base;
    SIZE_T size;
    DWORD protection;  // before it was made unreachable
  };
  std::vector<Section> sections;
};

namespace {

thread_local CallTimeLimit::Watch* watched = nullptr;

HMODULE module_at(const void* address) {
  HMODULE m = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<LPCSTR>(address), &m);
  return m;
}

// The executable sections of the called module made unreachable; never the program's own
// code, which the watchdog runs.
void make_unreachable(CallTimeLimit::Watch& w) {
  HMODULE m = module_at(w.function);
  if (!m || m == module_at(reinterpret_cast<const void*>(&make_unreachable))) return;
  for (const ImageMap::Section& s : map_image(m).sections) {
    if (!s.code) continue;
    auto* begin = reinterpret_cast<uint8_t*>(s.begin);
    DWORD before = 0;
    if (VirtualProtect(begin, s.end - s.begin, PAGE_NOACCESS, &before))
      w.sections.push_back({begin, s.end - s.begin, before});
  }
}

void make_reachable(CallTimeLimit::Watch& w) {
  for (const auto& s : w.sections) {
    DWORD was = 0;
    VirtualProtect(s.base, s.size, s.protection, &was);
  }
  w.sections.clear();
}

// Nothing of the C runtime: the stopped thread may hold its locks.
[[noreturn]] void end_process(const CallTimeLimit::Watch& w) {
  char module[MAX_PATH] = "a module";
  if (HMODULE m = module_at(w.function)) GetModuleFileNameA(m, module, sizeof module);
  char text[MAX_PATH + 200];
  const int n =
      std::snprintf(text, sizeof text,
                    "gaugebench: a call into %s has not returned for %lu s and waits in "
                    "the system, where it cannot be stopped safely: ending here\n",
                    module, static_cast<unsigned long>((w.limit_ms + kUnstoppableMs) / 1000));
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, DWORD(n > 0 ? n : 0), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), 1);
  for (;;) {}
}

DWORD WINAPI watchdog(void* watch) {
  auto& w = *static_cast<CallTimeLimit::Watch*>(watch);
  while (WaitForSingleObject(w.stop, 50) == WAIT_TIMEOUT) {
    EnterCriticalSection(&w.lock);
    const ULONGLONG now = GetTickCount64();
    if ((w.serial & 1) && now - w.started >= w.limit_ms) {
      if (w.stopped != w.serial) {
        w.stopped = w.serial;
        w.stopped_at = now;
        make_unreachable(w);
      } else if (now - w.stopped_at >= kUnstoppableMs) {
        end_process(w);
      }
    }
    LeaveCriticalSection(&w.lock);
  }
  return 0;
}

void begin_call(CallTimeLimit::Watch& w, const void* function) {
  EnterCriticalSection(&w.lock);
  ++w.serial;
  w.started = GetTickCount64();
  w.function = function;
  LeaveCriticalSection(&w.lock);
}

// Whether the call was stopped.
bool end_call(CallTimeLimit::Watch& w) {
  EnterCriticalSection(&w.lock);
  const bool stopped = w.stopped == w.serial;
  make_reachable(w);
  ++w.serial;
  LeaveCriticalSection(&w.lock);
  return stopped;
}

// Modules run with the x87 settings Windows gives every thread: 53-bit precision and every
// exception masked, so their f64 arithmetic rounds as doubles do. The host's own C runtime may
// have chosen 64-bit precision for itself.
constexpr uint16_t kModuleFpuControl = 0x027F;

uint16_t fpu_control() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void set_fpu_control(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }

}  // namespace

CallResult call_module(const void* function, std::initializer_list<uint32_t> args,
                       Returns returns) {
  install_handler();
  const uint16_t host_fpu = fpu_control();
  std::vector<uint32_t> words(args);
  CallResult result;
  Guard guard;
  Guard* outer = active_guard;
  CallTimeLimit::Watch* const watch = outer ? nullptr : watched;
  if (watch) begin_call(*watch, function);
  guard.seh_head = seh_head();
  if (__builtin_setjmp(guard.jump) == 0) {
    active_guard = &guard;
    set_fpu_control(kModuleFpuControl);
    double st0 = 0;
    int32_t moved = host_call_stdcall(function, words.data(), static_cast<uint32_t>(words.size()),
                                      &result.eax, returns == Returns::Double ? &st0 : nullptr);
    active_guard = outer;
    set_fpu_control(host_fpu);
    if (watch) end_call(*watch);  // returned after all
    result.value = st0;
    if (!guard.reason.empty()) {
      result.ok = false;
      result.fault = guard.reason;
    } else if (moved != 0) {
      result.ok = false;
      char text[160];
      std::snprintf(text, sizeof text,
                    "is not __stdcall: it %s %ld bytes of its %u argument bytes on the stack",
                    moved < 0 ? "left" : "removed", static_cast<long>(moved < 0 ? -moved : moved),
                    static_cast<unsigned>(4 * words.size()));
      result.fault = text;
    }
    return result;
  }
  // Back from a fault: the exception dispatcher's frames are gone, so is its SEH chain.
  set_seh_head(guard.seh_head);
  asm volatile("fninit");  // the x87 stack may hold what the faulting code left
  set_fpu_control(host_fpu);
  active_guard = outer;
  result.ok = false;
  result.fault = guard.reason.empty() ? describe(guard) : guard.reason;
  if (watch && end_call(*watch) && guard.reason.empty()) {
    char text[120];
    std::snprintf(text, sizeof text, "did not return within %.3g s: stopped at 0x%08lx",
                  watch->limit_ms / 1000.0,
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(guard.address)));
    result.fault = text;
  }
  return result;
}

CallTimeLimit::CallTimeLimit(unsigned limit_ms) : watch_(std::make_unique<Watch>()) {
  watch_->limit_ms = limit_ms;
  InitializeCriticalSection(&watch_->lock);
  watch_->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  watch_->watchdog = CreateThread(nullptr, 0, watchdog, watch_.get(), 0, nullptr);
  watch_->outer = watched;
  watched = watch_.get();
}

CallTimeLimit::~CallTimeLimit() {
  if (watched == watch_.get()) watched = watch_->outer;
  SetEvent(watch_->stop);
  WaitForSingleObject(watch_->watchdog, INFINITE);
  CloseHandle(watch_->watchdog);
  CloseHandle(watch_->stop);
  DeleteCriticalSection(&watch_->lock);
}

void fail_module_call(const std::string& reason) {
  if (active_guard && active_guard->reason.empty()) active_guard->reason = reason;
}

bool in_module_call() { return active_guard != nullptr; }

bool module_call_failed() { return active_guard && !active_guard->reason.empty(); }

void abort_module_call(const std::string& reason) {
  fail_module_call(reason);
  RaiseException(kAbortCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  for (;;) {}
}

}  // namespace host
