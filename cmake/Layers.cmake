# Precompiled headers, one per kind of target (app code, tests): the standard and third-party headers
# that nearly every unit includes are parsed once per build instead of once per unit. Each kind's
# header is built once, by a small owner target, and every other target of that kind reuses it (they
# all share the compile flags, which GCC requires of a reused header).
set(APP_PRECOMPILED_HEADERS
  <algorithm> <cstdint> <functional> <map> <memory> <mutex> <optional> <string> <string_view>
  <utility> <vector> <nlohmann/json.hpp>)
set(TEST_PRECOMPILED_HEADERS ${APP_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
option(USE_PRECOMPILED_HEADERS "Precompile the common headers" ON)

# Test code is compiled without debug information in the sanitizer builds: it is most of the compile
# (GoogleTest and JSON templates in every unit), a fault it finds is reported with the app code's line
# tables, and the test's own failure messages name file and line anyway. Every target that reuses the
# test precompiled header takes the same option, as GCC requires.
set(TEST_COMPILE_OPTIONS "$<$<CONFIG:Sanitize,Tsan>:-g0>")

# use_precompiled_headers(<target> <APP|TEST>)
function(use_precompiled_headers target kind)
  if(NOT USE_PRECOMPILED_HEADERS)
    return()
  endif()
  string(TOLOWER "${kind}" kind_lower)
  set(owner "${kind_lower}_precompiled")
  if(NOT TARGET ${owner})
    add_library(${owner} STATIC "${PROJECT_SOURCE_DIR}/cmake/precompiled.cpp")
    target_link_libraries(${owner} PRIVATE nlohmann_json::nlohmann_json)
    if(kind STREQUAL "TEST")
      target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock)
      target_compile_options(${owner} PRIVATE ${TEST_COMPILE_OPTIONS})
    endif()
    target_precompile_headers(${owner} PRIVATE ${${kind}_PRECOMPILED_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# add_layer(<target> DIR <folder under src/> [DEPS <targets...>] [PUBLIC_LIBS <libs...>])
# One static library per layer: every .cpp under the folder, includes rooted at src/.
function(add_layer target)
  cmake_parse_arguments(L "" "DIR" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${L_DIR}/*.cpp")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC ${L_DEPS} ${L_PUBLIC_LIBS})
    use_precompiled_headers(${target} APP)
  else()
    # A layer not written yet still links, so its dependents can be set up ahead of it.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${L_DEPS} ${L_PUBLIC_LIBS})
  endif()
endfunction()

# add_layer_tests(<target> DIR <folder under tests/> DEPS <targets...>)
# One GoogleTest executable per layer, each test a CTest case.
function(add_layer_tests target)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${T_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PRIVATE ${T_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${target} PRIVATE ${TEST_COMPILE_OPTIONS})
  use_precompiled_headers(${target} TEST)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
               LABELS ${target})
endfunction()
