# Warnings are errors in our own code, never in third-party headers, when NUBO_WERROR is on (the
# scripts, the presets and CI turn it on; a plain build only warns).
function(nubo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 at -O3 reports overlapping copies inside std::string's own operator+ (its bug 105651):
  # the warning says nothing about our code there, and chasing it test by test never ends.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(NUBO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# nubo_library(<name> [DEPS <targets>...]): one static library from every .cpp of the folder.
# DEPS name only libraries below it: scripts/check-layers.sh fails on an arrow the other way.
function(nubo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  nubo_warnings(${name})
endfunction()

# nubo_test_folder(<prefix> [PLAYER] [THREADED <area>...] DEPS ...): one GoogleTest executable per
# *_test.cpp of the folder (<prefix>_<area>), so each area builds and fails on its own. PLAYER:
# the tests embed the stand-in player, whose class their setup registers. THREADED: the areas
# whose tests start threads (their own, the layer's, or the built program's); they carry the
# label "threaded", which the ThreadSanitizer run picks.
function(nubo_test_folder prefix)
  cmake_parse_arguments(ARG "PLAYER" "" "DEPS;THREADED" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(area ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" area ${area})
    set(name ${prefix}_${area})
    add_executable(${name} ${src})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} nubo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    if(ARG_PLAYER)
      target_link_libraries(${name} PRIVATE nubo_test_player_setup)
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    nubo_warnings(${name})
    # Labelled with the executable's name and its folder, so a run can pick one area or a whole
    # folder (ctest -L). The labels and the environment are lists, which the discovery's own
    # PROPERTIES would take apart, so a script of the test folder sets them once the discovered
    # tests are known.
    set(labels ${name} ${prefix})
    if(area IN_LIST ARG_THREADED)
      list(APPEND labels threaded)
      set_property(GLOBAL APPEND PROPERTY NUBO_THREADED_TESTS ${name})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS PROPERTIES TIMEOUT 120)
    set(properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${properties} "if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\"
    ENVIRONMENT \"NUBO_BIN_DIR=${NUBO_BIN_DIR};NUBO_SOURCE_DIR=${CMAKE_SOURCE_DIR}\")
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
  endforeach()
endfunction()
