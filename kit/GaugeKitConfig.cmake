# The gauge kit: find_package(GaugeKit) with the kit's folder on CMAKE_PREFIX_PATH.
#
#   cmake_minimum_required(VERSION 3.25)
#   project(my_gauge LANGUAGES C CXX)
#   find_package(GaugeKit REQUIRED)
#   gauge_module(my_gauge SOURCES gauge.cpp ARTWORK artwork.cpp VERSION 1.0.0 COMPANY "...")
#
# gives gauge_module() (cmake/GaugeModule.cmake) and what it builds on: natively the artwork
# renderer, for Windows the framework. The native configuration ends by configuring the same
# folder again for 32-bit Windows with the kit's mingw-w64 toolchain (cmake/mingw-i686.cmake);
# the modules land in the build folder's gauges/. GAUGE_BENCH names the workbench's launcher.
include(${CMAKE_CURRENT_LIST_DIR}/cmake/GaugeModule.cmake)
set(GAUGE_BENCH ${CMAKE_CURRENT_LIST_DIR}/bin/gaugebench)

if(NOT CMAKE_CROSSCOMPILING)
  if(NOT TARGET artwork_main)
    # The part of the workbench's core that the renderer reads and writes bitmaps with.
    file(GLOB _gauge_core_sources ${CMAKE_CURRENT_LIST_DIR}/host/core/*.cpp)
    add_library(gauge_core STATIC ${_gauge_core_sources})
    target_include_directories(gauge_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    set_target_properties(gauge_core PROPERTIES
      CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
    find_package(Threads REQUIRED)
    find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)
    target_include_directories(gauge_core SYSTEM PRIVATE ${STB_INCLUDE_DIR})
    target_link_libraries(gauge_core PUBLIC Threads::Threads PRIVATE gauge_warnings)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/artwork ${CMAKE_BINARY_DIR}/gauge-kit/artwork)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL gauge_windows_build)
  endif()
elseif(NOT TARGET gauge_framework)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/framework ${CMAKE_BINARY_DIR}/gauge-kit/framework)
endif()
