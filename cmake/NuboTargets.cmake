# Warnings are errors in our own code, never in third-party headers.
function(nubo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# nubo_library(<name> [DEPS <targets>...]): one static library from every .cpp of the folder.
function(nubo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    # A folder with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  nubo_warnings(${name})
endfunction()

# nubo_test_folder(<prefix> DEPS ...): one GoogleTest executable per *_test.cpp of the folder
# (<prefix>_<area>), so each area builds and fails on its own.
function(nubo_test_folder prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(area ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" area ${area})
    set(name ${prefix}_${area})
    add_executable(${name} ${src})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    nubo_warnings(${name})
    # Labelled with the executable's name, so a run can pick whole areas (ctest -L).
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS ${name}
      ENVIRONMENT "NUBO_BIN_DIR=${NUBO_BIN_DIR};NUBO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()
