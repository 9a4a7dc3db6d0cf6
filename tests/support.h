// What the workbench tests share: where the built modules are, a gauge loaded and started in a
// workbench of its own, a log of the panel services a module calls, control over the stand-in
// sound library, and a snapshot of a module's writable memory.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/core/render.h"
#include "host/win32/scene.h"
#include "host/win32/workbench.h"

namespace test {

std::string build_dir();  // the Windows build tree, from the test's location
std::string gauge_path(const std::string& name);       // a shipped module
std::string test_gauge_path(const std::string& name);  // a module built for the tests
std::vector<std::string> shipped_modules();            // the names of every shipped module, sorted
// A shipped module by that name, else the module of that name built for the tests.
std::string module_path(const std::string& name);

// How a test wants its gauge: the module (a shipped one, or one built for the tests), whether
// the workbench answers key events as the simulator would, and whether the gauge is started.
struct GaugeSetup {
  std::string module;
  bool response_model = false;
  bool start = true;  // installed and initialised
};

// The gauge of a module in a workbench of its own: loaded, an instance created, and started
// unless the setup says otherwise. The stand-in sound library is out of reach; a test that
// wants it makes it present.
class GaugeTest : public testing::Test {
 protected:
  explicit GaugeTest(GaugeSetup setup) : setup_(std::move(setup)) {}
  void SetUp() override;

  // Element `i` of the chain, in drawing order, as its kind's record.
  template <typename Record>
  Record& element(size_t i) const {
    return *reinterpret_cast<Record*>(g->elements[i].element);
  }
  // The result of the element's binding slot `slot`, counted in the order its kind lists them
  // (a slider's horizontal then vertical; a sprite's shifts then rotation).
  double result(size_t element, int slot = 0) const {
    const auto& e = g->elements[element];
    return e.results[e.layout->info->slots[slot].slot];
  }
  // A left click: press and release at gauge pixel (x, y).
  void click(int x, int y);
  // The gauge as drawn once every frame it needs for its variables has run.
  core::Image picture(core::Lighting lighting = core::Lighting::Day);

  host::Workbench bench;
  host::PictureCache pictures;
  host::Module* m = nullptr;
  host::GaugeInstance* g = nullptr;

 private:
  GaugeSetup setup_;
};

// An instance of the gauge of a module (see module_path) loaded into the workbench, started:
// installed and initialised.
host::GaugeInstance& start_gauge(host::Workbench& bench, const std::string& module);

// A needle's calibration table as loaded, for gauge::needle_angle.
std::vector<gauge::Mark> marks(const gauge::Needle& needle);

// Panel service ids by name for calls of Workbench::service.
void service(host::Workbench& bench, host::GaugeInstance& g, gauge::ServiceId id,
             uint32_t extra = 0);

// While it lives, stands between the modules and the workbench and notes every panel service a
// module calls, in order, with the state of the sound library at that moment; it hands each
// call on to the workbench, lookups only when told to.
class ServiceLog : public host::ServiceReceiver {
 public:
  explicit ServiceLog(host::Workbench& bench, bool answer_lookups = true);
  ~ServiceLog() override;
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  struct Call {
    std::string what;               // "key", "register oilleft", "unregister oilleft", "lookup"
    uint32_t type = 0;              // of a registered variable
    uint32_t event = 0, value = 0;  // of a key event
    const gauge::ModuleVar* var = nullptr;  // of a lookup, and its token then
    uint32_t token = 0;
    long terminates = 0;  // TerminateSounds calls so far
    bool sound_loaded = false;
  };
  std::vector<Call> calls;
  std::vector<Call> lookups() const;  // the lookup calls alone

 private:
  void note(Call call);
  bool key_event(uint32_t id, uint32_t value) override;
  bool register_named(void* cell, uint32_t type, const char* name) override;
  bool unregister_named(const char* name) override;
  void lookup(gauge::ModuleVar* var) override;
  host::Workbench& bench_;
  bool answer_lookups_;
};

// The stand-in "GaugeSound" is found through the DLL search path only while it is made present.
void make_sound_present(bool present);
bool sound_loaded();
// Releases every outstanding reference to the library and returns how many there were.
int release_all_sound_references();
long sound_count(const char* counter);  // GAUGESOUND_TERMINATE_CALLS and the like
void reset_sound_counts();

// A bitmap resource of a loaded module: its size and depth from its header, and its bytes.
struct BitmapInfo {
  int width, height, bits;  // height as rows, whichever way they run
  std::string bytes;        // the whole resource
};
std::optional<BitmapInfo> bitmap_info(const host::Module& module, uint32_t id);
int bitmap_count(const host::Module& module);

// A bitmap a module should carry: its id, size and depth.
struct ExpectedBitmap {
  uint32_t id;
  int width, height, bits;
};
// Each of the bitmaps is there with its size and depth, and the module carries no others.
void expect_bitmaps(const host::Module& module, std::initializer_list<ExpectedBitmap> bitmaps);

// The same value: equal, or both NaN.
inline bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The libraries an image mapped by LoadLibraryEx imports, in lower case: "kernel32.dll".
std::vector<std::string> imported_libraries(HMODULE image);

// A program run to its end with its standard output and error collected, as a user runs it.
struct Outcome {
  DWORD status;
  std::string output;  // standard output and error together
  bool ended;          // false: still running after the time allowed, and killed
};
// The pipe is drained while the program runs and not read to its end: a process it starts (Wine
// starts its desktop shell for one that loads the window libraries) may inherit the pipe and
// hold it open for ever. A program still running after `timeout_ms` is killed.
Outcome run_program(const std::string& program, const std::string& arguments,
                    DWORD timeout_ms = 60000);
// The product's panel file (package/panel.cfg) in a fresh folder build_dir()\tests\NAME of
// its own, with its background bitmap beside it and, in gauges\ there, the modules it names:
// the layout of dist/. Returns the panel file's path.
std::string product_panel_copy(const std::string& name);

// The build tree's gaugebench.exe.
Outcome gaugebench(const std::string& arguments, DWORD timeout_ms = 60000);

// The bytes of every writable section of a loaded module.
std::vector<uint8_t> writable_memory(const host::Module& module);

}  // namespace test
