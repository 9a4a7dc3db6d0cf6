// Small gauges for the module check's running groups, each with one fault planted, chosen by a
// definition at its build: a service callback that returns like __cdecl, a sound library
// reference taken and never released, one released that was never taken, a named variable
// never withdrawn, a value callback that crashes on NaN, one that never returns for +inf, and
// one that crashes at its calibration table's two ends alone; one with what a gauge author
// would want to hear of: a value callback that overflows to infinity, a click that sends two
// key events and an area past the gauge's edge; and one with areas on and past each edge of
// the gauge and drags that send nothing; and the mistakes an author makes: calibration rows out
// of the order of their values, points that turn back, a header built at run time (which a
// module never runs), and (check_halo, in its artwork) a needle flattened onto black. Without a
// fault they are a background, a needle and a click area that work as they should.
//
// And the hostile ones, which the check must survive: a module that ends the process in a value
// callback (for 1e300), a click or PreKill; that changes the x87 control word as it loads or at
// PreInstall, or the current folder at PreInstall; that leaves a thread running after PreKill,
// or starts one that crashes at once; that writes to its standard output and error; one whose
// DllMain never returns; one whose value callback waits in the system for ever (for 1e300); and
// one that then starts a thread which holds every other thread of the process.
#include <windows.h>
#include <tlhelp32.h>

#include "framework/gauge.h"

using namespace gauge;

#if defined(CHECK_DLLMAIN_HANG) || defined(CHECK_FPU_DLLMAIN)
// In place of the framework's entry point (the build lets this definition win).
extern "C" BOOL WINAPI fixture_entry(HINSTANCE, DWORD reason, void*) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
#if defined(CHECK_DLLMAIN_HANG)
  for (volatile bool spin = true; spin;) {}
#else
  const uint16_t cw = 0x027A;  // invalid operation and division by zero unmasked
  asm volatile("fldcw %0" : : "m"(cw));
#endif
  return TRUE;
}
#endif

#if defined(CHECK_THREAD_LEFT)
static DWORD WINAPI forever(void*) {
  for (;;) Sleep(5);
}
#elif defined(CHECK_STALL)
// Holds every other thread of the process for good, the host's watchdog too.
static DWORD WINAPI stall(void*) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snapshot, &t); more; more = Thread32Next(snapshot, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId() && t.th32ThreadID != GetCurrentThreadId())
      if (HANDLE h = OpenThread(THREAD_SUSPEND_RESUME, FALSE, t.th32ThreadID)) SuspendThread(h);
  for (;;) Sleep(1000);
}
#elif defined(CHECK_THREAD_CRASH)
static DWORD WINAPI crash(void*) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}
#endif

#if defined(CHECK_ROWS_ORDER)
constexpr Mark kMarks[] = {{50, 10, -20}, {90, 50, 0}, {78, 22, -10}, {50, 90, 80}};
#elif defined(CHECK_ROWS_TURN)
constexpr Mark kMarks[] = {{50, 10, -20}, {90, 50, 0}, {50, 10, 80}};
#else
constexpr Mark kMarks[] = {{50, 10, -20}, {90, 50, 0}, {50, 90, 80}};
#endif
constinit auto table = calibration(kMarks);

static double GAUGE_CALL needle_cb(Needle* e) {
#if defined(CHECK_NAN_CRASH)
  if (e->var.value != e->var.value) *static_cast<volatile int*>(nullptr) = 1;
#elif defined(CHECK_HANG)
  while (*static_cast<volatile double*>(&e->var.value) > 1.7e308) {}
#elif defined(CHECK_WARNINGS)
  return standard_needle_cb(e) * 1e10;
#elif defined(CHECK_ENDS_CRASH)
  if (e->var.value == -20 || e->var.value == 80) *static_cast<volatile int*>(nullptr) = 1;
#elif defined(CHECK_EXIT_VALUE)
  if (e->var.value == 1e300) ExitProcess(0);
#elif defined(CHECK_BLOCKED)
  if (e->var.value == 1e300) Sleep(INFINITE);
#elif defined(CHECK_STALL)
  if (e->var.value == 1e300)  // held, with the watchdog of the call, until the check ends it
    WaitForSingleObject(CreateThread(nullptr, 0, stall, nullptr, 0, nullptr), INFINITE);
#endif
  return standard_needle_cb(e);
}

constinit Chain chain{background(0x100), needle(0x1200, {50, 50}, {5, 3}, 1001, table, needle_cb)};
constinit ElementHeader* root[] = {chain.first()};

#if defined(CHECK_MOUSE_EDGES)
static uint32_t GAUGE_CALL drag_nothing_cb(const MousePoint*, uint32_t) { return 0; }
// Sends only right of the middle of its box, as a drag does where its value would not change.
static uint32_t GAUGE_CALL drag_right_cb(const MousePoint* p, uint32_t) {
  if (p->x > 7) send_key_event(65580, uint32_t(p->x));
  return 0;
}
#endif

#if defined(CHECK_WARNINGS)
static uint32_t GAUGE_CALL two_events_cb(const MousePoint*, uint32_t) {
  send_key_event(65580, 0);
  send_key_event(65724, 0);
  return 0;
}
#endif

#if defined(CHECK_EXIT_CLICK)
static uint32_t GAUGE_CALL exit_cb(const MousePoint*, uint32_t) { ExitProcess(0); }
constexpr MouseCallback kClick = exit_cb;
#else
constexpr MouseCallback kClick = send_on_click<65580>;
#endif

constinit MouseArea mouse_areas[] = {
    parent_area(),
    child_area({10, 10, 20, 20}, cursor::kHand, mouse_flags::kLeftClick, kClick),
#if defined(CHECK_WARNINGS)
    child_area({30, 10, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, two_events_cb),
    child_area({90, 90, 20, 20}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
#elif defined(CHECK_MOUSE_EDGES)
    // On the right and bottom edges, then a pixel past each edge, then just outside the gauge.
    child_area({80, 80, 20, 20}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
    child_area({-1, 40, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
    child_area({40, -1, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
    child_area({91, 50, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
    child_area({50, 91, 10, 10}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
    child_area({100, 20, 5, 5}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
    child_area({20, 100, 5, 5}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
    child_area({-5, 60, 5, 5}, cursor::kHand, mouse_flags::kLeftClick, send_on_click<65580>),
    // A drag that sends nothing anywhere, and one that sends at some of its points.
    child_area({30, 30, 20, 20}, cursor::kHand, mouse_flags::kLeftDrag, drag_nothing_cb),
    child_area({60, 60, 15, 15}, cursor::kHand, mouse_flags::kLeftDrag, drag_right_cb),
#endif
    end_parent_area(),
    end_of_list_area(),
};

struct Additions {
#if defined(CHECK_NAMED_LEFT)
  static void pre_install() {
    static double cell;
    services()->register_var_by_name(&cell, kNamedVarFloat64, "check_left");
  }
#elif defined(CHECK_SOUND_STEAL)
  static void pre_kill() {
    if (HMODULE h = GetModuleHandleA("GaugeSound")) FreeLibrary(h);
  }
#elif defined(CHECK_EXIT_KILL)
  static void pre_kill() { ExitProcess(0); }
#elif defined(CHECK_FPU_INSTALL)
  static void pre_install() {
    const uint16_t cw = 0x007F;  // 24-bit precision
    asm volatile("fldcw %0" : : "m"(cw));
  }
#elif defined(CHECK_FOLDER)
  static void pre_install() { SetCurrentDirectoryA("C:\\"); }
#elif defined(CHECK_THREAD_LEFT)
  static void pre_install() { CloseHandle(CreateThread(nullptr, 0, forever, nullptr, 0, nullptr)); }
#elif defined(CHECK_THREAD_CRASH)
  static void pre_install() {  // waits for it, which it never sees end
    WaitForSingleObject(CreateThread(nullptr, 0, crash, nullptr, 0, nullptr), INFINITE);
  }
#elif defined(CHECK_OUTPUT)
  static void pre_install() {
    static const char forged[] = "  PASS  mouse      forged\n";
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), forged, sizeof forged - 1, &n, nullptr);
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "oops\n", 5, &n, nullptr);
  }
#endif
};

#if defined(CHECK_CDECL)
// Declared __stdcall but returns without removing its arguments, as a __cdecl function would.
asm(R"(
    .text
_service_like_cdecl:
    xorl %eax, %eax
    ret
)");
extern "C" void GAUGE_CALL service_like_cdecl(GaugeHeader*, int32_t,
                                              uint32_t) asm("_service_like_cdecl");
constexpr GaugeServiceCallback kService = service_like_cdecl;
#elif defined(CHECK_SOUND_LEAK)
static void GAUGE_CALL leaking_service(GaugeHeader* h, int32_t id, uint32_t extra) {
  service<>(h, id, extra);
  if (static_cast<ServiceId>(id) == ServiceId::PreInitialize) LoadLibraryA("GaugeSound");
}
constexpr GaugeServiceCallback kService = leaking_service;
#else
constexpr GaugeServiceCallback kService = service<Additions>;
#endif

#if defined(CHECK_NOT_CONSTINIT)
// Copied at run time, as a constructor would: a module runs none, and the header stays zero.
static volatile bool at_run_time = true;
GaugeHeader gauge::gauge_header =
    at_run_time ? header(CHECK_FIXTURE, root, mouse_areas, kService) : GaugeHeader{};
#else
constinit GaugeHeader gauge::gauge_header = header(CHECK_FIXTURE, root, mouse_areas, kService);
#endif
