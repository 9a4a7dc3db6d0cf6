#include "host/win32/check/rig.h"

#include <tlhelp32.h>

#include <charconv>
#include <cmath>

namespace host::check {

namespace {

std::set<unsigned long> process_threads() {
  std::set<unsigned long> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snapshot, &t); more; more = Thread32Next(snapshot, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(t.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}

// Where the thread started, as the system tells it.
const void* start_of(HANDLE thread) {
  using Query = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  void* start = nullptr;
  constexpr int kWin32StartAddress = 9;
  if (!query || query(thread, kWin32StartAddress, &start, sizeof start, nullptr) != 0)
    return nullptr;
  return start;
}

}  // namespace

std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, v);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

Rig::Rig(const std::string& path, const Settings& settings)
    : before_load_(process_threads()), sound(settings.sound_folder) {
  sound.set(SoundMode::Held);
  bench.variables.load_cruise();
  bench.response_model = false;
  // Loaded alone first, as the workbench loads it: a module that does not load at all is the
  // earlier groups' finding; one that faults as it loads here, where its calls must leave the
  // process as they found it, or whose init routine faults, has a fault of its life.
  try {
    Module m = open_module(path);
    close_module(m);
  } catch (const std::exception& e) {
    problem = e.what();
    return;
  }
  before_load_ = process_threads();
  strict_.emplace();
  try {
    module = &bench.load(path);
  } catch (const std::exception& e) {
    problem = e.what();
    life_faulted = true;
  }
  after_init_ = process_threads();
}

Rig::~Rig() {
  if (!module) return;
  for (unsigned long id : process_threads()) {
    if (before_load_.count(id)) continue;
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(module->handle), &pinned);
    return;
  }
}

std::vector<std::string> Rig::threads_left() const {
  std::vector<std::string> out;
  if (!module) return out;
  for (unsigned long id : process_threads()) {
    if (after_init_.count(id)) continue;
    HANDLE t = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
    if (!t) continue;
    DWORD code = 0;
    const bool running = GetExitCodeThread(t, &code) && code == STILL_ACTIVE;
    const void* start = start_of(t);
    CloseHandle(t);
    // Only a thread that starts in the module's own code is the module's: the system starts
    // threads of its own at any time (Wine's thread pool, a thread on its way out whose start
    // can no longer be read), and blaming those would fail a sound module.
    if (!running || !start || !module->image.contains(start, 1)) continue;
    out.push_back("a thread started at " + module->where(start));
  }
  return out;
}

GaugeInstance* Rig::start(const gauge::GaugeHeader& gauge, std::string& fault) {
  GaugeInstance& g = bench.create(*module, gauge.name);
  bench.start(g);
  bench.frame(g);
  if (!g.faulted()) return &g;
  fault = g.fault;
  bench.destroy(g);
  return nullptr;
}

void Rig::restart(GaugeInstance*& g, const gauge::GaugeHeader& gauge, std::string& fault) {
  if (g) bench.destroy(*g);
  g = start(gauge, fault);
}

bool Rig::not_runnable(Group& group) const {
  if (module) return false;
  group.not_run(life_faulted ? "not run: the module faults as it loads; see lifecycle"
                             : "not run: the module does not load; see file and records");
  return true;
}

GaugeRun::GaugeRun(Rig& rig, const gauge::GaugeHeader& header, Group& group)
    : rig_(rig), header_(header), group_(group), gauge_(std::string("gauge ") + header.name) {
  g_ = rig_.start(header_, fault_);
}

GaugeRun::~GaugeRun() {
  if (g_) rig_.bench.destroy(*g_);
}

}  // namespace host::check
