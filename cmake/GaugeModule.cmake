# gauge_module(NAME SOURCES file... [ARTWORK file] [RESOURCES file.rc] [TEST])
#
# Declares one gauge module. In the native configuration it builds the module's artwork renderer
# and runs it into ${GAUGE_ARTWORK_DIR}/NAME (the bitmaps and a resource script naming them).
# In the Windows configuration it builds NAME.gau from the sources, the framework, the bitmaps
# and the version resource.
set(GAUGE_ARTWORK_DIR "${CMAKE_BINARY_DIR}/artwork-out" CACHE PATH "Where the rendered bitmaps go")

function(gauge_module NAME)
  cmake_parse_arguments(G "TEST" "ARTWORK;RESOURCES" "SOURCES" ${ARGN})
  set(art_dir ${GAUGE_ARTWORK_DIR}/${NAME})
  if(NOT G_ARTWORK)
    set(art_dir ${CMAKE_CURRENT_BINARY_DIR}/no-artwork)
    file(CONFIGURE OUTPUT ${art_dir}/bitmaps.rc CONTENT "")
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    if(NOT G_ARTWORK)
      return()
    endif()
    add_executable(${NAME}_artwork ${G_ARTWORK})
    target_link_libraries(${NAME}_artwork PRIVATE artwork_main project_warnings)
    add_custom_command(OUTPUT ${art_dir}/bitmaps.rc
      COMMAND ${CMAKE_COMMAND} -E make_directory ${art_dir}
      COMMAND ${NAME}_artwork ${art_dir}
      DEPENDS ${NAME}_artwork
      COMMENT "Drawing the bitmaps of ${NAME}")
    add_custom_target(${NAME}_bitmaps ALL DEPENDS ${art_dir}/bitmaps.rc)
    set_property(GLOBAL APPEND PROPERTY GAUGE_ARTWORK_TARGETS ${NAME}_bitmaps)
    return()
  endif()

  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.rc)
  set(GAUGE_NAME ${NAME})
  set(GAUGE_BITMAPS_RC ${art_dir}/bitmaps.rc)
  set(GAUGE_MORE_RESOURCES "")
  if(G_RESOURCES)
    set(GAUGE_MORE_RESOURCES "#include \"${G_RESOURCES}\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/framework/module.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${art_dir}/bitmaps.rc)
  add_library(${NAME} SHARED ${G_SOURCES} ${rc})
  target_link_libraries(${NAME} PRIVATE gauge_framework project_warnings)
  target_link_options(${NAME} PRIVATE -Wl,--exclude-all-symbols)
  set_target_properties(${NAME} PROPERTIES PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${NAME})
  if(G_TEST)
    set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-gauges)
    set_property(GLOBAL APPEND PROPERTY GAUGE_TEST_MODULE_TARGETS ${NAME})
    return()
  endif()
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/gauges)
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_TARGETS ${NAME})
  install(TARGETS ${NAME} RUNTIME DESTINATION gauges)
endfunction()
