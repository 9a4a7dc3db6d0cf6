// What the live window's tests need before they open a window: a display. A header of its own,
// since only those tests link the window libraries (a test that does starts Wine's desktop).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace test {

// What a window test's program returns when it skipped tests for want of a display.
inline constexpr int kSkippedStatus = 77;

inline bool can_open_windows() {
  HWND h =
      CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (h) DestroyWindow(h);
  return h != nullptr;
}

}  // namespace test

#define NEED_DISPLAY()                                                            \
  if (!test::can_open_windows())                                                  \
  GTEST_SKIP() << "no display to open a window on: set DISPLAY, or install Xvfb " \
                  "(tools/install-deps.sh) so that the test's command starts a virtual one"
