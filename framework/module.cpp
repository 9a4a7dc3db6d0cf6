// The module's exports and entry points, the same in every module.
#include <windows.h>

#include "framework/gauge.h"

namespace {

void GAUGE_CALL module_init() {}
void GAUGE_CALL module_deinit() {}

}  // namespace

extern "C" {

__declspec(dllexport) constinit gauge::ModuleLinkage Linkage = {
    .init = module_init,
    .deinit = module_deinit,
    .gauges = {&gauge::gauge_header, nullptr},
};

__declspec(dllexport) constinit gauge::ModuleImports ImportTable{};

// The load entry point: nothing to set up, success for every reason.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}

namespace gauge {

void GAUGE_CALL reduced_service(GaugeHeader*, int32_t service_id, uint32_t) {
  switch (static_cast<ServiceId>(service_id)) {
    case ServiceId::PreInitialize: sound.initialize_reduced(); break;
    case ServiceId::PreKill: sound.kill_reduced(); break;
    default: break;
  }
}

}  // namespace gauge
