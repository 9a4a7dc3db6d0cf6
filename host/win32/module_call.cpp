#include "host/win32/module_call.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/win32/files.h"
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
  HANDLE stop = nullptr, watchdog = nullptr, running = nullptr;
  CRITICAL_SECTION lock;
  // Under the lock:
  uint32_t serial = 0;  // odd while an outermost module call runs
  ULONGLONG started = 0;
  const void* function = nullptr;  // of a call; null for the loader's
  const std::string* what = nullptr;
  std::wstring loading;          // the file name of the module the loader is loading
  const void* loaded = nullptr;  // its image, once the loader has mapped it
  uint32_t stopped = 0;          // the serial of the call whose module was made unreachable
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
thread_local bool strict = false;
CallRecord* record = nullptr;

void note_start(const std::string& what) {
  if (!record) return;
  const size_t n = std::min(what.size(), sizeof record->what - 1);
  std::memcpy(const_cast<char*>(record->what), what.data(), n);
  record->what[n] = 0;
  record->in_call = 1;
  record->progress = record->progress + 1;
}

void note_end() {
  if (!record) return;
  record->in_call = 0;
  record->progress = record->progress + 1;
}

// The image that holds the address, found without the loader's lock, which a thread stopped
// in a DllMain holds.
const void* image_of(const void* address) {
  MEMORY_BASIC_INFORMATION info{};
  if (!VirtualQuery(address, &info, sizeof info) || info.Type != MEM_IMAGE) return nullptr;
  return info.AllocationBase;
}

// The executable sections of the called module made unreachable; never the program's own
// code, which the watchdog runs.
void make_unreachable(CallTimeLimit::Watch& w) {
  const void* image = w.function ? image_of(w.function) : w.loaded;
  if (!image || image == image_of(reinterpret_cast<const void*>(&make_unreachable))) return;
  for (const ImageMap::Section& s :
       map_image(static_cast<HMODULE>(const_cast<void*>(image))).sections) {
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

// Nothing of the C runtime's files nor of the loader: the stopped thread may hold their locks.
// Told to the record of calls when there is one, else on the standard error.
[[noreturn]] void end_process(const CallTimeLimit::Watch& w) {
  char text[200];
  std::snprintf(text, sizeof text,
                "has not returned for %lu s and waits in the system, where it cannot be stopped "
                "safely",
                static_cast<unsigned long>((w.limit_ms + kUnstoppableMs) / 1000));
  if (record) {
    std::snprintf(const_cast<char*>(record->ending), sizeof record->ending, "%s", text);
  } else {
    char line[700];
    const int n = std::snprintf(line, sizeof line, "gaugebench: %s %s: ending here\n",
                                w.what ? w.what->c_str() : "a module call", text);
    DWORD written = 0;
    if (n > 0)
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(std::min<int>(n, sizeof line - 1)),
                &written, nullptr);
  }
  TerminateProcess(GetCurrentProcess(), 1);
  for (;;) {}
}

DWORD WINAPI watchdog(void* watch) {
  auto& w = *static_cast<CallTimeLimit::Watch*>(watch);
  SetEvent(w.running);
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

void begin_call(CallTimeLimit::Watch& w, const void* function, const std::string& what,
                std::wstring loading = {}) {
  EnterCriticalSection(&w.lock);
  ++w.serial;
  w.started = GetTickCount64();
  w.function = function;
  w.what = &what;
  w.loading = std::move(loading);
  w.loaded = nullptr;
  LeaveCriticalSection(&w.lock);
}

// Whether the call was stopped.
bool end_call(CallTimeLimit::Watch& w) {
  EnterCriticalSection(&w.lock);
  const bool stopped = w.stopped == w.serial;
  make_reachable(w);
  ++w.serial;
  w.what = nullptr;
  w.loading.clear();
  LeaveCriticalSection(&w.lock);
  return stopped;
}

// The loader tells of each module it maps, before it calls its DllMain: the image of the one
// being loaded under a time limit is what a stop makes unreachable.
struct DllNotification {
  ULONG flags;
  const UNICODE_STRING* full_name;
  const UNICODE_STRING* base_name;
  void* base;
  ULONG size;
};

void CALLBACK on_dll(ULONG reason, const DllNotification* dll, void*) {
  CallTimeLimit::Watch* w = watched;
  if (reason != 1 /* loaded */ || !w) return;
  EnterCriticalSection(&w->lock);
  const std::wstring_view name(dll->base_name->Buffer, dll->base_name->Length / sizeof(wchar_t));
  if ((w->serial & 1) && !w->loading.empty() &&
      CompareStringOrdinal(name.data(), int(name.size()), w->loading.data(), int(w->loading.size()),
                           TRUE) == CSTR_EQUAL)
    w->loaded = dll->base;
  LeaveCriticalSection(&w->lock);
}

void listen_to_the_loader() {
  using Register =
      LONG(NTAPI*)(ULONG, void(CALLBACK*)(ULONG, const DllNotification*, void*), void*, void**);
  static const bool registered = [] {
    auto reg = reinterpret_cast<Register>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "LdrRegisterDllNotification")));
    void* cookie = nullptr;
    return reg && reg(0, on_dll, nullptr, &cookie) == 0;
  }();
  (void)registered;
}

// Modules run with the floating-point settings Windows gives every thread: x87 at 53-bit
// precision with every exception masked, so that their f64 arithmetic rounds as doubles do,
// and SSE with every exception masked, rounding to nearest. The host's own C runtime may have
// chosen 64-bit x87 precision for itself.
constexpr uint16_t kModuleFpuControl = 0x027F;
constexpr uint32_t kModuleSseControl = 0x1F80;
constexpr uint32_t kSseFlags = 0x3F;  // the exception flags, which arithmetic sets

uint16_t fpu_control() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void set_fpu_control(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }

uint32_t sse_control() {
  uint32_t v;
  asm volatile("stmxcsr %0" : "=m"(v));
  return v;
}

void set_sse_control(uint32_t v) { asm volatile("ldmxcsr %0" : : "m"(v)); }

// What the host had before a module ran, put back after it; in a strict call the folder too.
struct HostState {
  uint16_t fpu = fpu_control();
  uint32_t sse = sse_control();
  std::string folder = strict ? current_folder() : std::string();

  static std::string current_folder() {
    char text[MAX_PATH * 2];
    const DWORD n = GetCurrentDirectoryA(sizeof text, text);
    return n < sizeof text ? std::string(text, n) : std::string();
  }

  void give_module() const {
    set_fpu_control(kModuleFpuControl);
    set_sse_control(kModuleSseControl);
  }
  // Puts everything back and says what the module changed, when that matters.
  std::string restore() const {
    const uint16_t fpu = fpu_control();
    const uint32_t sse = sse_control() & ~kSseFlags;
    set_fpu_control(this->fpu);
    set_sse_control(this->sse);
    if (!strict) return {};
    std::string changed;
    auto add = [&](const std::string& what) { changed += (changed.empty() ? "" : "; ") + what; };
    char text[160];
    if (fpu != kModuleFpuControl) {
      std::snprintf(text, sizeof text,
                    "left the x87 control word at 0x%04x, where it was given 0x%04x", unsigned(fpu),
                    unsigned(kModuleFpuControl));
      add(text);
    }
    if (sse != kModuleSseControl) {
      std::snprintf(text, sizeof text,
                    "left the SSE control bits (MXCSR) at 0x%04x, where it was given 0x%04x",
                    unsigned(sse), unsigned(kModuleSseControl));
      add(text);
    }
    if (const std::string now = current_folder(); now != folder) {
      SetCurrentDirectoryA(folder.c_str());
      add("changed the current folder to \"" + now + "\"");
    }
    return changed.empty() ? changed
                           : changed +
                                 ": the simulator's own code runs on with what a module "
                                 "leaves";
  }
};

}  // namespace

CallResult call_module(const void* function, std::initializer_list<uint32_t> args, Returns returns,
                       const std::string& what) {
  install_handler();
  const HostState host;
  std::vector<uint32_t> words(args);
  CallResult result;
  Guard guard;
  Guard* outer = active_guard;
  CallTimeLimit::Watch* const watch = outer ? nullptr : watched;
  if (!outer) note_start(what);
  if (watch) begin_call(*watch, function, what);
  guard.seh_head = seh_head();
  if (__builtin_setjmp(guard.jump) == 0) {
    active_guard = &guard;
    host.give_module();
    double st0 = 0;
    int32_t moved = host_call_stdcall(function, words.data(), static_cast<uint32_t>(words.size()),
                                      &result.eax, returns == Returns::Double ? &st0 : nullptr);
    active_guard = outer;
    const std::string changed = host.restore();
    if (watch) end_call(*watch);  // returned after all
    if (!outer) note_end();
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
    } else if (!changed.empty()) {
      result.ok = false;
      result.fault = changed;
    }
    return result;
  }
  // Back from a fault: the exception dispatcher's frames are gone, so is its SEH chain.
  set_seh_head(guard.seh_head);
  asm volatile("fninit");  // the x87 stack may hold what the faulting code left
  host.restore();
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
  if (!outer) note_end();
  return result;
}

namespace {

std::wstring file_name_of(const std::string& path) {
  const std::string name = path.substr(path.find_last_of("\\/") + 1);
  std::wstring wide(name.size(), L'\0');
  wide.resize(size_t(std::max(0, MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()),
                                                     wide.data(), int(wide.size())))));
  return wide;
}

// The loader's call of a DllMain, timed and its changes put back; the error of the loader kept.
template <typename Call>
std::string loader_call(const std::string& what, std::wstring loading, const void* image,
                        Call call) {
  listen_to_the_loader();
  const HostState host;
  CallTimeLimit::Watch* const watch = active_guard ? nullptr : watched;
  note_start(what);
  if (watch) begin_call(*watch, image, what, std::move(loading));
  host.give_module();
  call();
  const DWORD error = GetLastError();
  const std::string changed = host.restore();
  const bool stopped = watch && end_call(*watch);
  note_end();
  SetLastError(error);
  if (stopped) {
    char text[120];
    std::snprintf(text, sizeof text, "its DllMain did not return within %.3g s: stopped",
                  watch->limit_ms / 1000.0);
    return text;
  }
  return changed.empty() ? changed : "its DllMain " + changed;
}

}  // namespace

HMODULE load_library(const std::string& full_path, std::string& fault) {
  HMODULE module = nullptr;
  const std::wstring name = file_name_of(full_path);
  const std::string what =
      full_path.substr(full_path.find_last_of("\\/") + 1) + ": DllMain, while loading";
  fault = loader_call(what, name, nullptr, [&] { module = load_library_file(full_path); });
  if (module && !fault.empty()) {
    free_library(module, full_path.substr(full_path.find_last_of("\\/") + 1));
    module = nullptr;
  }
  return module;
}

std::string free_library(HMODULE module, const std::string& name) {
  return loader_call(name + ": DllMain, while unloading", {}, module, [&] { FreeLibrary(module); });
}

CallTimeLimit::CallTimeLimit(unsigned limit_ms) : watch_(std::make_unique<Watch>()) {
  watch_->limit_ms = limit_ms;
  InitializeCriticalSection(&watch_->lock);
  watch_->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  watch_->running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  watch_->watchdog = CreateThread(nullptr, 0, watchdog, watch_.get(), 0, nullptr);
  // Running before any module call, so that the loader's lock, which a DllMain holds, does not
  // keep it from starting; a module's DllMain that holds up a new thread keeps it from watching.
  WaitForSingleObject(watch_->running, 5000);
  watch_->outer = watched;
  watched = watch_.get();
}

CallTimeLimit::~CallTimeLimit() {
  if (watched == watch_.get()) watched = watch_->outer;
  SetEvent(watch_->stop);
  if (WaitForSingleObject(watch_->watchdog, 5000) != WAIT_OBJECT_0) {
    (void)watch_.release();  // still held up in a module's DllMain: it may yet read its watch
    return;
  }
  CloseHandle(watch_->watchdog);
  CloseHandle(watch_->stop);
  CloseHandle(watch_->running);
  DeleteCriticalSection(&watch_->lock);
}

StrictCalls::StrictCalls() : outer_(strict) { strict = true; }
StrictCalls::~StrictCalls() { strict = outer_; }

void record_calls(CallRecord* r) { record = r; }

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
