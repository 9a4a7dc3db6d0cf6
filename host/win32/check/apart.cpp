/*
 * Runs a check group in a child process and turns whatever becomes of that process into a Group.
 * run_apart starts this program again, names the group and two inherited handles in an environment
 * variable, then polls: it empties the pipes, watches the call record in shared memory for
 * progress and ends a child that stalls. In the child, serve_apart reads the variable, records
 * module calls in that memory, runs the group and writes the encoded result to the report pipe.
 * When no usable report comes back, report_death words the failure from the exit status and the
 * record.
 */
#include "host/win32/check/apart.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/core/text.h"
#include "host/win32/module_call.h"

namespace host::check {

namespace {

// What the process started for a group is told: the group, the pipe for its report and the
// memory of its record of calls, as handles it inherits.
constexpr char kVariable[] = "GAUGEBENCH_CHECK_GROUP";

// What a module wrote, as much as a report shows of it.
constexpr size_t kOutputShown = 160;

// Owns one handle; copying is barred since two owners would close it twice. CreateFile fails with
// INVALID_HANDLE_VALUE and CreateFileMapping with null, so the constructor folds both into null.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void reset(HANDLE handle = nullptr) {
    if (h) CloseHandle(h);
    h = handle;
  }
};

// A pipe whose write end the child inherits.
bool pipe(Handle& read, Handle& write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return false;
  SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  read.reset(r);
  write.reset(w);
  return true;
}

// All that is in the pipe now, without waiting; `total` counts every byte, `kept` the first.
void drain(HANDLE pipe, std::string& kept, size_t& total, size_t keep) {
  char buffer[4096];
  DWORD available = 0, n = 0;
  // Peeking first keeps ReadFile from blocking on an empty pipe. With 5000 bytes waiting and keep
  // at 160, the first read takes 4096 and keeps 160, the second adds 904 to the total and keeps
  // none.
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available &&
         ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) && n) {
    total += n;
    if (kept.size() < keep) kept.append(buffer, std::min<size_t>(n, keep - kept.size()));
  }
}

struct Output {
  const char* stream;  // "standard output"
  Handle read, write;
  std::string kept;
  size_t total = 0;
};

// The processes of the groups end with this one, however it ends.
HANDLE group_processes() {
  // The job handle is never closed here, so the system closes it when this process ends, and the
  // limit then kills the processes in the job. It is not inheritable: a child holding it would
  // keep the job open.
  static const HANDLE job = [] {
    HANDLE h = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (h) SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return h;
  }();
  return job;
}

std::string self_path() {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  return std::string(self, n);
}

// Why the process ended without its report, from its exit status and its record of calls.
void report_death(Group& g, const CallRecord& record, DWORD status, bool stalled) {
  std::string call = record.what;
  while (call.ends_with(',')) call.pop_back();  // "...called for a click at (0, 0),"
  const bool in_call = record.in_call;
  const std::string last =
      call.empty() ? "" : (in_call ? " (the call under way: " : " (the last call: ") + call + ")";
  // Tested first, because run_apart ends a stalled child with status 1, which the branches below
  // would take for the module's doing.
  if (stalled) {
    g.fail(in_call ? call : "", core::printf_text("hung: no module call started or ended for "
                                                  "%u s, so the check ended its process",
                                                  kStallMs / 1000) +
                                    (in_call ? "" : last));
  } else if (*record.ending) {
    // A crash noted by on_crash is not pinned on the call under way, as it came from outside it;
    // that call is only mentioned at the end of the text.
    g.fail(in_call && !record.crashed ? call : "", std::string(record.ending) +
                                                       ": the check's process ended there" +
                                                       (record.crashed ? last : ""));
  } else if (status >= 0xC0000000) {
    // An unhandled exception leaves its code as the exit status, such as 0xC0000005 for an access
    // violation; a status such as 0 or 1 goes on to the branches below.
    g.fail("", core::printf_text("the check's process crashed (exception 0x%08lx) outside any "
                                 "call into the module",
                                 static_cast<unsigned long>(status)) +
                   last);
  } else if (in_call) {
    g.fail(call, core::printf_text("ended the check's process (exit status %lu): a module must "
                                   "never end the simulator's process",
                                   static_cast<unsigned long>(status)));
  } else {
    g.fail("", core::printf_text("the check's process ended (exit status %lu) outside any call "
                                 "into the module, by a thread of the module or as the process "
                                 "unloaded it",
                                 static_cast<unsigned long>(status)) +
                   last);
  }
}

CallRecord* served_record = nullptr;

// A crash outside any call into the module (a thread of the module's, or the host's own code
// on what the module left): said in the record, the process ended at once.

LONG WINAPI on_crash(EXCEPTION_POINTERS* info) {
  const auto* e = info->ExceptionRecord;
  if (served_record) served_record->crashed = 1;
  if (served_record)
    std::snprintf(const_cast<char*>(served_record->ending), sizeof served_record->ending,
                  "a thread crashed (exception 0x%08lx at 0x%08lx) outside the calls the check "
                  "makes into the module",
                  static_cast<unsigned long>(e->ExceptionCode),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(e->ExceptionAddress)));
  TerminateProcess(GetCurrentProcess(), e->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

Group run_apart(const GroupSpec& spec, const std::string& path, const Settings& settings) {
  Group g{spec.name};
  auto cannot = [&](const char* what) {
    g.fail("", core::printf_text("could not be checked: cannot %s (error %lu)", what,
                                 static_cast<unsigned long>(GetLastError())));
    return g;
  };
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Memory backed by the paging file starts as zeros, so the record's ending reads as empty until
  // the child writes one.
  Handle memory(CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                   sizeof(CallRecord), nullptr));
  if (!memory.h) return cannot("share memory with the group's process");
  auto* record =
      static_cast<CallRecord*>(MapViewOfFile(memory.h, FILE_MAP_WRITE, 0, 0, sizeof(CallRecord)));
  if (!record) return cannot("share memory with the group's process");
  struct Unmap {
    void* view;
    ~Unmap() { UnmapViewOfFile(view); }
  } unmap{record};
  Handle report_read, report_write;
  Output out{"standard output"}, err{"standard error"};
  if (!pipe(report_read, report_write) || !pipe(out.read, out.write) || !pipe(err.read, err.write))
    return cannot("make the pipes of the group's process");
  Handle nothing(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr));

  char full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  const std::string module = n && n < sizeof full ? std::string(full, n) : path;
  const std::string program = self_path();
  std::string line = "\"" + program + "\" check" + (settings.quick ? " --quick" : "");
  for (const std::string& vars : settings.vars) line += " --vars \"" + vars + "\"";
  line += " -- \"" + module + "\"";
  // An inherited handle keeps its value in the child, so plain numbers are enough: "mouse 412 408"
  // names the group, the report pipe and the shared memory.
  const std::string told =
      core::printf_text("%s %lu %lu", spec.name,
                        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(report_write.h)),
                        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(memory.h)));
  // Told in its environment alone, so that groups may start at once from several threads; it
  // inherits only its own handles where the system can say so.
  std::string environment;
  if (char* block = GetEnvironmentStringsA()) {
    // Each entry ends with a null and the block with an empty entry. A kVariable already set here
    // is left out, so the child finds one value only.
    for (const char* p = block; *p; p += std::strlen(p) + 1)
      if (!std::string_view(p).starts_with(std::string(kVariable) + "="))
        environment.append(p).push_back('\0');
    FreeEnvironmentStringsA(block);
  }
  environment.append(kVariable).append("=").append(told).append(2, '\0');
  HANDLE inherited[] = {nothing.h, out.write.h, err.write.h, report_write.h, memory.h};
  SIZE_T size = 0;
  // This call is meant to fail: it only yields the size the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  const bool listed = InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                inherited, sizeof inherited, nullptr, nullptr);
  STARTUPINFOEXA startup{};
  // Without the list, the plain structure's size must go with the plain creation flags, and the
  // child then inherits every inheritable handle of this process.
  startup.StartupInfo.cb = listed ? sizeof startup : sizeof startup.StartupInfo;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nothing.h;
  startup.StartupInfo.hStdOutput = out.write.h;
  startup.StartupInfo.hStdError = err.write.h;
  startup.lpAttributeList = listed ? list : nullptr;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      listed ? EXTENDED_STARTUPINFO_PRESENT : 0, environment.data(),
                                      nullptr, &startup.StartupInfo, &process);
  if (listed) DeleteProcThreadAttributeList(list);
  if (!started) return cannot("start the group's process");
  Handle child(process.hProcess), thread(process.hThread);
  if (HANDLE job = group_processes()) AssignProcessToJobObject(job, child.h);
  report_write.reset();
  out.write.reset();
  err.write.reset();

  std::string report;
  size_t report_total = 0;
  uint32_t progress = record->progress;
  ULONGLONG moved = GetTickCount64(), reported = 0;
  bool stalled = false;
  for (;;) {
    // Whether the child has ended is asked before the pipes are drained and acted on after, so
    // what it wrote just before its end is still read. Draining each round also keeps a child with
    // much output from blocking on a full pipe.
    const bool ended = WaitForSingleObject(child.h, 20) == WAIT_OBJECT_0;
    drain(report_read.h, report, report_total, size_t(-1));
    drain(out.read.h, out.kept, out.total, kOutputShown);
    drain(err.read.h, err.kept, err.total, kOutputShown);
    if (ended) break;
    const ULONGLONG now = GetTickCount64();
    // Any change of the counter restarts the wait: with the last one seen at 5000 ms, a child
    // without a report counts as stalled once the clock passes 25000.
    if (record->progress != progress) {
      progress = record->progress;
      moved = now;
    }
    // Its report handed over, the process gets a while to end; else it is ended.
    if (!reported && report.ends_with("end\n")) reported = now;
    if ((reported && now - reported > kStallMs) || (!reported && now - moved > kStallMs)) {
      // Only a child without a report is stalled. If it is ended for lingering after the report,
      // the report still counts. The loop then goes round again to drain the pipes.
      stalled = !reported;
      TerminateProcess(child.h, 1);
      WaitForSingleObject(child.h, 5000);
    }
  }
  DWORD status = 0;
  GetExitCodeProcess(child.h, &status);
  // A report that does not decode or names another group counts as none. A good one stands
  // whatever the exit status, so a crash after it was sent changes nothing.
  if (auto got = core::decode_group(report); got && !stalled && got->name == spec.name)
    g = std::move(*got);
  else
    report_death(g, *record, status, stalled);
  // The warning is added to a report and to a death alike. Of 500 bytes written it gives the
  // count, the first 160 and "...".
  for (const Output* o : {&out, &err})
    if (o->total)
      g.warn(o->stream,
             core::printf_text("the module wrote %zu bytes to it, which the simulator does not "
                               "show (a gauge has no console): \"",
                               o->total) +
                 o->kept + (o->total > o->kept.size() ? "...\"" : "\""));
  return g;
}

bool serve_apart(const std::string& path, const Settings& settings) {
  char told[200];
  const DWORD n = GetEnvironmentVariableA(kVariable, told, sizeof told);
  if (!n || n >= sizeof told) return false;
  SetEnvironmentVariableA(kVariable, nullptr);  // not for the module, nor what it starts
  char name[32] = "";
  unsigned long report = 0, memory = 0;
  if (std::sscanf(told, "%31s %lu %lu", name, &report, &memory) != 3) return false;
  auto* record = static_cast<CallRecord*>(MapViewOfFile(reinterpret_cast<HANDLE>(uintptr_t(memory)),
                                                        FILE_MAP_WRITE, 0, 0, sizeof(CallRecord)));
  served_record = record;
  record_calls(record);
  // A system error box would hold the process until someone closed it, and run_apart would take it
  // for hung.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(on_crash);
  Group g{name};
  // Stands only when no name in kGroups matches, since the result of run_here replaces it.
  g.fail("", "the check has no such group");
  for (const GroupSpec& spec : kGroups)
    if (std::strcmp(spec.name, name) == 0) g = run_here(spec, path, settings);
  // What the module wrote through the C runtime reaches its pipe first.
  std::fflush(nullptr);
  const std::string text = core::encode_group(g);
  DWORD written = 0;
  // run_apart drains the pipe while this call waits, so a report larger than the pipe's buffer
  // still gets through.
  WriteFile(reinterpret_cast<HANDLE>(uintptr_t(report)), text.data(), DWORD(text.size()), &written,
            nullptr);
  record_calls(nullptr);
  return true;
}

}  // namespace host::check
