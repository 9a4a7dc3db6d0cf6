/*
 * Drives the built gauge modules from inside a test process: locates them from the path of the
 * running executable, loads and starts them in a workbench, and observes what they do. Module
 * paths derive from build_dir(), and module_path() lists the shipped folder to choose between it
 * and the test one. The sound library's state is process-wide (search directory, reference count,
 * environment variables), so what one test leaves behind the next one sees unless it is reset.
 * ServiceLog takes the panel services from a workbench and hands them back when destroyed, so the
 * workbench must outlive it.
 */
#include "tests/support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/core/panel_config.h"
#include "host/core/text.h"

namespace test {

// A null module handle names the running executable. Two cuts at the last separator turn
// C:\b\tests\t.exe into C:\b\tests and then C:\b, so a test program must sit exactly one folder
// below the build tree.
std::string build_dir() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  p = p.substr(0, p.find_last_of("\\/"));     // .../tests
  return p.substr(0, p.find_last_of("\\/"));  // the build tree
}

std::string gauge_path(const std::string& name) {
  return build_dir() + "\\gauges\\" + name + ".gau";
}

std::string test_gauge_path(const std::string& name) {
  return build_dir() + "\\test-gauges\\" + name + ".gau";
}

Outcome run_program(const std::string& program, const std::string& arguments, DWORD timeout_ms) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  CreatePipe(&read, &write, &sa, 0);
  // Both ends were created inheritable; the child needs the write end alone.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + program + "\" " + arguments;
  // Handle inheritance has to be on for the child to receive the pipe named in si. A failed start
  // is reported as status 0xFFFFFFFF with ended false, and adds no test failure itself.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi))
    return {~0u, "cannot start " + program, false};
  // With the parent's copy closed, the write end lives only in the child and in processes that
  // inherit it from there.
  CloseHandle(write);
  Outcome run{};
  // Peeking first keeps ReadFile from blocking on an empty pipe. With 10000 bytes waiting, the
  // loop appends 4096, 4096 and 1808, then returns.
  auto drain = [&] {
    char buffer[4096];
    DWORD available = 0, n = 0;
    while (PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && available &&
           ReadFile(read, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) && n)
      run.output.append(buffer, n);
  };
  DWORD waited = WAIT_TIMEOUT;
  ULONGLONG start = GetTickCount64();
  // Draining and waiting alternate in steps of at most 10 ms: a child that fills the pipe would
  // block in its write and never end if nothing were read until its exit.
  while (waited == WAIT_TIMEOUT && GetTickCount64() - start < timeout_ms) {
    drain();
    waited = WaitForSingleObject(pi.hProcess, 10);
  }
  run.ended = waited == WAIT_OBJECT_0;
  if (!run.ended) {
    // Termination is asynchronous, so the wait lets the process really end before its last output
    // and its status, 255 here, are collected.
    TerminateProcess(pi.hProcess, 255);
    WaitForSingleObject(pi.hProcess, 5000);
    ADD_FAILURE() << command << "\nstill running after " << timeout_ms / 1000 << " s: killed";
  }
  // Picks up what was written between the last drain in the loop and the end of the process.
  drain();
  GetExitCodeProcess(pi.hProcess, &run.status);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(read);
  return run;
}

Outcome gaugebench(const std::string& arguments, DWORD timeout_ms) {
  return run_program(build_dir() + "\\gaugebench.exe", arguments, timeout_ms);
}

// The sound library is put out of reach before the module loads, and the response model is set
// before any service runs. m and g point to objects the workbench returned by reference.
void GaugeTest::SetUp() {
  make_sound_present(false);
  bench.response_model = setup_.response_model;
  m = &bench.load(module_path(setup_.module));
  g = &bench.create(*m);
  if (setup_.start) bench.start(*g);
}

host::GaugeInstance& start_gauge(host::Workbench& bench, const std::string& module) {
  host::GaugeInstance& g = bench.create(bench.load(module_path(module)));
  bench.start(g);
  return g;
}

void GaugeTest::click(int x, int y) {
  bench.press(*g, x, y);
  bench.release(*g);
}

// Settling runs frames on the gauge, so taking a picture can advance its state.
core::Image GaugeTest::picture(core::Lighting lighting) {
  host::settle(bench, *g);
  return core::render(host::make_scene(*g, pictures, lighting));
}

std::vector<gauge::Mark> marks(const gauge::Needle& needle) {
  std::vector<gauge::Mark> out;
  for (uint32_t r = 0; r < needle.rows; ++r)
    out.push_back({needle.table[r].x, needle.table[r].y, needle.table[r].value});
  return out;
}

void service(host::Workbench& bench, host::GaugeInstance& g, gauge::ServiceId id, uint32_t extra) {
  bench.service(g, static_cast<int32_t>(id), extra);
}

// The workbench lets go of the services before the log claims them; the destructor does the same
// in reverse.
ServiceLog::ServiceLog(host::Workbench& bench, bool answer_lookups)
    : bench_(bench), answer_lookups_(answer_lookups) {
  host::release_services(&bench_);
  host::claim_services(this);
}

ServiceLog::~ServiceLog() {
  host::release_services(this);
  host::claim_services(&bench_);
}

std::vector<ServiceLog::Call> ServiceLog::lookups() const {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.what == "lookup") out.push_back(c);
  return out;
}

// Callers note a call before passing it on, so the terminate count and the loaded state are those
// from before the workbench acts on it.
void ServiceLog::note(Call call) {
  call.terminates = sound_count("GAUGESOUND_TERMINATE_CALLS");
  call.sound_loaded = sound_loaded();
  calls.push_back(std::move(call));
}

bool ServiceLog::key_event(uint32_t id, uint32_t value) {
  note({.what = "key", .event = id, .value = value});
  return static_cast<host::ServiceReceiver&>(bench_).key_event(id, value);
}

bool ServiceLog::register_named(void* cell, uint32_t type, const char* name) {
  note({.what = std::string("register ") + name, .type = type});
  return static_cast<host::ServiceReceiver&>(bench_).register_named(cell, type, name);
}

bool ServiceLog::unregister_named(const char* name) {
  note({.what = std::string("unregister ") + name});
  return static_cast<host::ServiceReceiver&>(bench_).unregister_named(name);
}

// The token is copied before the workbench sees the variable, so the log keeps the value the
// module passed in even if the lookup changes it.
void ServiceLog::lookup(gauge::ModuleVar* var) {
  note({.what = "lookup", .var = var, .token = var->token});
  if (answer_lookups_) static_cast<host::ServiceReceiver&>(bench_).lookup(var);
}

// Directory iteration has no specified order; sorting makes runs repeatable.
std::vector<std::string> shipped_modules() {
  std::vector<std::string> out;
  for (const auto& f : std::filesystem::directory_iterator(build_dir() + "\\gauges"))
    if (f.path().extension() == ".gau") out.push_back(f.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A shipped module wins over a test module of the same name. An unknown name yields a path in the
// test folder without a check that it exists.
std::string module_path(const std::string& name) {
  const std::vector<std::string> shipped = shipped_modules();
  return std::find(shipped.begin(), shipped.end(), name) != shipped.end() ? gauge_path(name)
                                                                          : test_gauge_path(name);
}

// Null restores the default search order. Either way only later loads are affected: a library
// already loaded stays loaded.
void make_sound_present(bool present) {
  SetDllDirectoryA(present ? (build_dir() + "\\sound").c_str() : nullptr);
}

bool sound_loaded() { return GetModuleHandleA("GaugeSound") != nullptr; }

// GetModuleHandleA adds no reference, so each pass drops exactly one, until the library is
// unloaded and the lookup gives null. The cap ends the loop, with 1001 returned, if the library
// never goes.
int release_all_sound_references() {
  int n = 0;
  while (HMODULE h = GetModuleHandleA("GaugeSound")) {
    FreeLibrary(h);
    if (++n > 1000) break;
  }
  return n;
}

// The counters are read from this process's environment, which outlasts an unload of the library.
// An unset one counts as 0, which is what reset_sound_counts() relies on when it deletes them.
long sound_count(const char* counter) {
  char text[32] = "0";
  if (!GetEnvironmentVariableA(counter, text, sizeof text)) return 0;
  return std::strtol(text, nullptr, 10);
}

void reset_sound_counts() {
  for (const char* c : {"GAUGESOUND_PLAY_CALLS", "GAUGESOUND_STOP_CALLS",
                        "GAUGESOUND_TERMINATE_CALLS", "GAUGESOUND_ATTACHES", "GAUGESOUND_DETACHES"})
    SetEnvironmentVariableA(c, nullptr);
}

// A bitmap resource starts directly with its info header, without the file header of a .bmp. A
// negative height marks rows stored top down, so -200 is reported as 200.
std::optional<BitmapInfo> bitmap_info(const host::Module& m, uint32_t id) {
  HRSRC r = FindResourceA(m.handle, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  if (!r) return std::nullopt;
  auto* data = static_cast<const char*>(LockResource(LoadResource(m.handle, r)));
  auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  return BitmapInfo{int(h->biWidth), std::abs(int(h->biHeight)), int(h->biBitCount),
                    std::string(data, SizeofResource(m.handle, r))};
}

// Returning TRUE keeps the enumeration going; the last argument carries the address of the
// caller's counter.
static BOOL CALLBACK count_one(HMODULE, LPCSTR, LPSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int bitmap_count(const host::Module& m) {
  int count = 0;
  EnumResourceNamesA(m.handle, MAKEINTRESOURCEA(2), count_one, reinterpret_cast<LONG_PTR>(&count));
  return count;
}

// A missing bitmap ends the function at once, skipping the count. The count rules out extra
// bitmaps only if the listed ids are distinct.
void expect_bitmaps(const host::Module& m, std::initializer_list<ExpectedBitmap> bitmaps) {
  for (const ExpectedBitmap& b : bitmaps) {
    SCOPED_TRACE(testing::Message() << "bitmap 0x" << std::hex << b.id);
    auto info = bitmap_info(m, b.id);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, b.width);
    EXPECT_EQ(info->height, b.height);
    EXPECT_EQ(info->bits, b.bits);
  }
  EXPECT_EQ(bitmap_count(m), int(bitmaps.size()));
}

// Walks the import table in memory: addresses in the headers are offsets from the image base,
// which holds only for an image mapped by sections, not for a flat copy of the file. A descriptor
// with a zero Name ends the table, and a zero directory address means no imports. The headers are
// read as 32-bit.
std::vector<std::string> imported_libraries(HMODULE image) {
  auto* base = reinterpret_cast<const uint8_t*>(image);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       dir.VirtualAddress && d->Name; ++d) {
    std::string name = reinterpret_cast<const char*>(base + d->Name);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  return names;
}

// Sections are joined in their listed order, so two snapshots of the same module can be compared
// byte by byte.
std::vector<uint8_t> writable_memory(const host::Module& module) {
  std::vector<uint8_t> bytes;
  for (const auto& s : module.image.sections)
    if (s.writable)
      bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(s.begin),
                   reinterpret_cast<const uint8_t*>(s.end));
  return bytes;
}

std::string product_panel_copy(const std::string& name) {
  const std::string dir = build_dir() + "\\tests\\" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "\\gauges");
  // An unreadable source records a failure but still writes an empty file, and the copying goes
  // on.
  auto copy = [](const std::string& from, const std::string& to) {
    const std::optional<std::string> bytes = core::read_file(from);
    if (!bytes) ADD_FAILURE() << "cannot read " << from;
    std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes.value_or("");
  };
  const std::string panel = dir + "\\panel.cfg";
  copy(PRODUCT_PANEL_FILE, panel);
  const core::PanelConfig config =
      core::parse_panel_config(core::read_file(panel).value_or(""), panel);
  // A module used by several gauges is copied again each time, overwriting the same file.
  for (const core::PanelWindow& window : config.windows) {
    if (!window.background.empty())
      copy(std::string(PRODUCT_PANEL_BACKGROUND_DIR) + "/" + window.background,
           dir + "\\" + window.background);
    for (const auto& g : window.gauges)
      copy(gauge_path(g.module), dir + "\\gauges\\" + g.module + ".gau");
  }
  return panel;
}

}  // namespace test
