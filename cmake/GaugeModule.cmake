# The gauge kit's CMake functions, the same for this project's tree and for an author's tree
# outside it (through find_package(GaugeKit)):
#
# gauge_module(NAME SOURCES file... [ARTWORK file.cpp] [BITMAPS id=file[:option...]...]
#              [VERSION x.y.z] [COMPANY text] [DESCRIPTION text] [COPYRIGHT text]
#              [RESOURCES file.rc] [TEST])
#
#   Declares one gauge module, NAME.gau. A tree is configured twice: natively, then for 32-bit
#   Windows (gauge_windows_build() below); gauge_module() does the half that belongs to the
#   current configuration. Natively it builds the module's artwork renderer from ARTWORK and
#   runs it into ${GAUGE_ARTWORK_DIR}/NAME (the bitmaps and a resource script naming them), and
#   converts the PNG and BMP files of BITMAPS with gauge_images (id=file and its options:
#   mask, onto=RRGGBB, rgb24; artwork/images_main.cpp) into ${GAUGE_ARTWORK_DIR}/NAME/images. For
#   Windows it builds NAME.gau from the sources, the framework, the bitmaps (drawn ones and the
#   image files of BITMAPS, each a dependency of the module) and the version resource: VERSION
#   (default: the project's version, else 1.0), COMPANY, DESCRIPTION (default "NAME gauge
#   module") and COPYRIGHT; COMPANY and COPYRIGHT default to GAUGE_COMPANY and GAUGE_COPYRIGHT
#   and are left out when neither is given. A variables file NAME.vars in the folder goes beside
#   the module. TEST puts the module among the test suite's.
#
# gauge_windows_build()
#
#   Called once at the end of the native configuration: configures the same tree again with the
#   mingw-w64 toolchain, and builds it after every module's artwork.

# Where this file lies: the kit's root (or the project's) is the folder above it.
get_filename_component(_gauge_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(GAUGE_KIT_ROOT "${_gauge_root}" CACHE INTERNAL "The framework's and the artwork's sources")
set(GAUGE_ARTWORK_DIR "${CMAKE_BINARY_DIR}/artwork-out" CACHE PATH "Where the rendered bitmaps go")
set(GAUGE_MODULE_DIR "${CMAKE_BINARY_DIR}/gauges" CACHE PATH "Where the modules go")

# The compiler warnings of every module and of what the kit builds.
if(NOT TARGET gauge_warnings)
  add_library(gauge_warnings INTERFACE)
  target_compile_options(gauge_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
endif()

# A text as a quoted string of a resource script: quotes doubled.
function(_gauge_rc_string OUT TEXT)
  string(REPLACE "\"" "\"\"" quoted "${TEXT}")
  set(${OUT} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

# The version resource's values from the module's arguments: GAUGE_* variables for
# framework/module.rc.in.
macro(_gauge_version_values)
  if(NOT G_VERSION)
    set(G_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT G_VERSION)
    set(G_VERSION 1.0)
  endif()
  if(NOT G_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "gauge_module(${NAME}): VERSION ${G_VERSION} is not 1 to 4 numbers "
      "separated by dots, such as 1.2.0")
  endif()
  string(REPLACE "." ";" parts "${G_VERSION}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  string(REPLACE ";" ", " GAUGE_FIXED_VERSION "${parts}")
  _gauge_rc_string(GAUGE_VERSION "${G_VERSION}")
  if(NOT DEFINED G_DESCRIPTION)
    set(G_DESCRIPTION "${NAME} gauge module")
  endif()
  _gauge_rc_string(GAUGE_DESCRIPTION "${G_DESCRIPTION}")
  foreach(field COMPANY COPYRIGHT)
    if(NOT DEFINED G_${field} AND DEFINED GAUGE_${field})
      set(G_${field} "${GAUGE_${field}}")
    endif()
  endforeach()
  set(GAUGE_COMPANY_VALUE "")
  if(G_COMPANY)
    _gauge_rc_string(company "${G_COMPANY}")
    set(GAUGE_COMPANY_VALUE "VALUE \"CompanyName\", ${company}")
  endif()
  set(GAUGE_COPYRIGHT_VALUE "")
  if(G_COPYRIGHT)
    _gauge_rc_string(copyright "${G_COPYRIGHT}")
    set(GAUGE_COPYRIGHT_VALUE "VALUE \"LegalCopyright\", ${copyright}")
  endif()
endmacro()

# BITMAPS id=file[:option...]: gauge_images' arguments, with each file made absolute, and the
# files.
function(_gauge_images NAME OUT_SPECS OUT_FILES)
  set(specs "")
  set(files "")
  set(numbers "")
  foreach(entry ${ARGN})
    if(NOT entry MATCHES "^(0[xX][0-9a-fA-F]+|[0-9]+)=([^:]+)(:.*)?$")
      message(FATAL_ERROR "gauge_module(${NAME}): BITMAPS entry \"${entry}\" is not "
        "id=file[:option...] (such as 0x100=face.png)")
    endif()
    set(id ${CMAKE_MATCH_1})
    set(options "${CMAKE_MATCH_3}")
    get_filename_component(file "${CMAKE_MATCH_2}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "gauge_module(${NAME}): bitmap file ${file} does not exist")
    endif()
    string(REPLACE ":" ";" option_list "${options}")
    foreach(option ${option_list})
      if(NOT option MATCHES "^(mask|rgb24|onto=[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F])$")
        message(FATAL_ERROR "gauge_module(${NAME}): BITMAPS entry \"${entry}\": unknown option "
          "\"${option}\"; the options are mask, onto=RRGGBB (six hexadecimal digits) and rgb24")
      endif()
    endforeach()
    math(EXPR number "${id}")
    if(number IN_LIST numbers)
      math(EXPR hex "${id}" OUTPUT_FORMAT HEXADECIMAL)
      message(FATAL_ERROR "gauge_module(${NAME}): BITMAPS gives the bitmap id ${hex} twice; "
        "each bitmap has an id of its own")
    endif()
    list(APPEND numbers ${number})
    list(APPEND specs "${id}=${file}${options}")
    list(APPEND files "${file}")
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${OUT_SPECS} "${specs}" PARENT_SCOPE)
  set(${OUT_FILES} "${files}" PARENT_SCOPE)
endfunction()

function(gauge_module NAME)
  cmake_parse_arguments(PARSE_ARGV 1 G "TEST"
    "ARTWORK;RESOURCES;VERSION;COMPANY;DESCRIPTION;COPYRIGHT" "SOURCES;BITMAPS")
  if(G_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gauge_module(${NAME}): unknown arguments ${G_UNPARSED_ARGUMENTS}")
  endif()
  # The name is the module's file name and the one panel.cfg gives before the "!".
  if(NOT NAME MATCHES "^[A-Za-z0-9_-]+$")
    message(FATAL_ERROR "gauge_module(${NAME}): \"${NAME}\" is not a module name: it is the "
      "file name NAME.gau and what panel.cfg names before the \"!\", of letters, digits, _ and "
      "- only, without spaces (such as oil_pressure)")
  endif()
  set(art_dir ${GAUGE_ARTWORK_DIR}/${NAME})
  set(images_dir ${GAUGE_ARTWORK_DIR}/${NAME}/images)
  _gauge_images(${NAME} image_specs image_files ${G_BITMAPS})

  if(NOT CMAKE_CROSSCOMPILING)
    if(G_ARTWORK)
      add_executable(${NAME}_artwork ${G_ARTWORK})
      target_link_libraries(${NAME}_artwork PRIVATE artwork_main gauge_warnings)
      set_target_properties(${NAME}_artwork PROPERTIES
        CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
      add_custom_command(OUTPUT ${art_dir}/bitmaps.rc
        COMMAND ${CMAKE_COMMAND} -E make_directory ${art_dir}
        COMMAND ${NAME}_artwork ${art_dir}
        DEPENDS ${NAME}_artwork
        COMMENT "Drawing the bitmaps of ${NAME}")
      add_custom_target(${NAME}_bitmaps ALL DEPENDS ${art_dir}/bitmaps.rc)
      set_property(GLOBAL APPEND PROPERTY GAUGE_ARTWORK_TARGETS ${NAME}_bitmaps)
    endif()
    if(image_specs)
      add_custom_command(OUTPUT ${images_dir}/bitmaps.rc
        COMMAND gauge_images ${images_dir} ${image_specs}
        DEPENDS gauge_images ${image_files}
        COMMENT "Converting the image files of ${NAME}")
      add_custom_target(${NAME}_images ALL DEPENDS ${images_dir}/bitmaps.rc)
      set_property(GLOBAL APPEND PROPERTY GAUGE_ARTWORK_TARGETS ${NAME}_images)
    endif()
    return()
  endif()

  # The module's resource script: its bitmaps, what else it names, and its version.
  set(GAUGE_NAME ${NAME})
  set(GAUGE_RESOURCES "")
  set(depends "")
  if(G_ARTWORK)
    string(APPEND GAUGE_RESOURCES "#include \"${art_dir}/bitmaps.rc\"\n")
    list(APPEND depends ${art_dir}/bitmaps.rc)
  endif()
  if(image_specs)
    string(APPEND GAUGE_RESOURCES "#include \"${images_dir}/bitmaps.rc\"\n")
    list(APPEND depends ${images_dir}/bitmaps.rc)
  endif()
  if(G_RESOURCES)
    string(APPEND GAUGE_RESOURCES "#include \"${G_RESOURCES}\"\n")
  endif()
  _gauge_version_values()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.rc)
  configure_file(${GAUGE_KIT_ROOT}/framework/module.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")

  add_library(${NAME} SHARED ${G_SOURCES} ${rc})
  target_link_libraries(${NAME} PRIVATE gauge_framework gauge_warnings)
  target_link_options(${NAME} PRIVATE -Wl,--exclude-all-symbols)
  set_target_properties(${NAME} PROPERTIES PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${NAME}
    CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  if(G_TEST)
    set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-gauges)
    set_property(GLOBAL APPEND PROPERTY GAUGE_TEST_MODULE_TARGETS ${NAME})
    return()
  endif()
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GAUGE_MODULE_DIR})
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_TARGETS ${NAME})
  install(TARGETS ${NAME} RUNTIME DESTINATION gauges)
  # The module's variables file, NAME.vars beside its CMakeLists.txt, goes beside the module,
  # where the workbench reads it: on every build, so that a file written after the tree was
  # configured is found too, and one taken away goes.
  add_custom_target(${NAME}_vars ALL
    COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_CURRENT_SOURCE_DIR}/${NAME}.vars
      -DTO=${GAUGE_MODULE_DIR}/${NAME}.vars -P ${GAUGE_KIT_ROOT}/cmake/copy_vars.cmake
    VERBATIM)
  install(FILES ${GAUGE_MODULE_DIR}/${NAME}.vars DESTINATION gauges OPTIONAL)
endfunction()

# The Windows half of the tree: configured with the mingw-w64 toolchain and built after the
# artwork, whose bitmaps the modules carry. Its tests join this tree's CTest run.
function(gauge_windows_build)
  include(ExternalProject)
  get_property(artwork_targets GLOBAL PROPERTY GAUGE_ARTWORK_TARGETS)
  set(build_type ${CMAKE_BUILD_TYPE})
  if(NOT build_type)
    set(build_type Release)
  endif()
  set(more_args "")
  if(GaugeKit_DIR)
    list(APPEND more_args -DGaugeKit_DIR=${GaugeKit_DIR} -DGAUGE_MODULE_DIR=${GAUGE_MODULE_DIR})
  endif()
  set(windows_dir ${CMAKE_BINARY_DIR}/windows)
  ExternalProject_Add(windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${windows_dir}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${GAUGE_KIT_ROOT}/cmake/mingw-i686.cmake
      -DCMAKE_BUILD_TYPE=${build_type}
      -DGAUGE_ARTWORK_DIR=${GAUGE_ARTWORK_DIR}
      ${more_args}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON
    STEP_TARGETS configure)
  # Only building needs the bitmaps; configuring the Windows tree does not.
  if(artwork_targets)
    ExternalProject_Add_StepDependencies(windows build ${artwork_targets})
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/windows_tests.cmake "subdirs(\"${windows_dir}\")\n")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_BINARY_DIR}/windows_tests.cmake)
endfunction()
