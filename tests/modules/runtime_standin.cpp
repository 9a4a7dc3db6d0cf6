// Stands in for a toolchain runtime DLL: built under such a DLL's name (libwinpthread-1.dll),
// for the fixture module that imports it.
extern "C" __declspec(dllexport) int standin_runtime_call(int value) { return value + 1; }
