// A stand-in for the outside sound library "GaugeSound". It plays nothing; it counts the calls of
// its entry points in process environment variables, which outlive the library itself, so that
// a test can read them after the modules have released and unloaded it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void count(const char* name) {
  char text[16] = "0";
  GetEnvironmentVariableA(name, text, sizeof text);
  std::snprintf(text, sizeof text, "%ld", std::strtol(text, nullptr, 10) + 1);
  SetEnvironmentVariableA(name, text);
}

}  // namespace

extern "C" {

void __stdcall GaugePlaySound() { count("GAUGESOUND_PLAY_CALLS"); }
void __stdcall GaugeStopSound() { count("GAUGESOUND_STOP_CALLS"); }
void __stdcall TerminateSounds() { count("GAUGESOUND_TERMINATE_CALLS"); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) count("GAUGESOUND_ATTACHES");
  if (reason == DLL_PROCESS_DETACH) count("GAUGESOUND_DETACHES");
  return TRUE;
}
}
