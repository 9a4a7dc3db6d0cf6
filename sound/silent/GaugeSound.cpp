// The workbench's own "GaugeSound": a silent library with the three entry points a sound
// library offers, doing nothing. The workbench loads it from its own folder before any module,
// as a typical installation has a sound library loaded, so that the modules' lookups of it
// succeed at once instead of searching the DLL path on every frame.
#include <windows.h>

extern "C" {

void __stdcall GaugePlaySound() {}
void __stdcall GaugeStopSound() {}
void __stdcall TerminateSounds() {}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}
