# The Windows half of the tree: configured with the mingw-w64 toolchain and built after the
# artwork, whose bitmaps the modules carry. Its tests join this tree's CTest run.
include(ExternalProject)
get_property(artwork_targets GLOBAL PROPERTY GAUGE_ARTWORK_TARGETS)
set(windows_dir ${PROJECT_BINARY_DIR}/windows)
ExternalProject_Add(windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_dir}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DGAUGE_ARTWORK_DIR=${GAUGE_ARTWORK_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON
  STEP_TARGETS configure)
# Only building needs the bitmaps; configuring the Windows tree does not.
ExternalProject_Add_StepDependencies(windows build ${artwork_targets})
file(WRITE ${PROJECT_BINARY_DIR}/windows_tests.cmake "subdirs(\"${windows_dir}\")\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
  ${PROJECT_BINARY_DIR}/windows_tests.cmake)
