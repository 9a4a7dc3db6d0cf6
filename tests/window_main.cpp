// The live window's tests' main: as GoogleTest's, except that a run in which tests were skipped
// (no display to open a window on) and none failed ends with the status that CTest reports as
// skipped, not passed.
#include <gtest/gtest.h>

#include "tests/display.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (int failed = RUN_ALL_TESTS()) return failed;
  return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? test::kSkippedStatus : 0;
}
