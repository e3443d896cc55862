# Precompiled headers, one per kind of target (app code, tests): the standard and third-party headers
# that nearly every unit includes are parsed once per build instead of once per unit. Each kind's
# header is built once, by a small owner target, and every other target of that kind reuses it (they
# all share the compile flags, which GCC requires of a reused header).
set(APP_PRECOMPILED_HEADERS
  <algorithm> <cstdint> <functional> <map> <memory> <mutex> <optional> <string> <string_view>
  <utility> <vector> <nlohmann/json.hpp>)
set(TEST_PRECOMPILED_HEADERS ${APP_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
option(USE_PRECOMPILED_HEADERS "Precompile the common headers" ON)
option(TEST_UNITY_BUILD "Compile each test executable's sources a batch at a time" ON)
option(APP_UNITY_BUILD "Compile each app library's sources a batch at a time" ON)

# Test code is compiled without debug information in the sanitizer builds: it is most of the compile
# (GoogleTest and JSON templates in every unit), a fault it finds is reported with the app code's line
# tables, and the test's own failure messages name file and line anyway. Every target that reuses the
# test precompiled header takes the same option, as GCC requires.
set(TEST_COMPILE_OPTIONS "$<$<CONFIG:Sanitize,Tsan>:-g0>")
# In a unity build a test file is included into its batch's unit, so GCC takes the fixtures that the
# file keeps in its anonymous namespace for a header's and warns that the TEST_F classes built on them
# have a base of internal linkage. Within one unit that is sound. (Clang has no such warning.)
if(TEST_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TEST_COMPILE_OPTIONS -Wno-subobject-linkage)
endif()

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

# use_app_unity_build(<target>)
# An app library's sources compiled up to sixteen to a unit: the headers they share (the platform's,
# JSON, the standard library) are parsed and their templates instantiated once a batch instead of once
# a file, which halves the libraries' compile. A helper private to one source therefore has to be named
# apart from every other source's in its library, or be one shared helper.
function(use_app_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${APP_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 16)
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
    use_app_unity_build(${target})
    use_precompiled_headers(${target} APP)
  else()
    # A layer not written yet still links, so its dependents can be set up ahead of it.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${L_DEPS} ${L_PUBLIC_LIBS})
  endif()
endfunction()

# add_layer_tests(<target> DIR <folder under tests/> DEPS <targets...> [SHARDS <n>])
# One GoogleTest executable per layer, compiled as a unity build (up to sixteen sources a unit: the
# GoogleTest and JSON templates they all instantiate are compiled once a batch instead of once a file).
# CTest runs it as <n> shards (GoogleTest's own sharding, default 1), each a process running its share
# of the tests: a process per test would start ~1,400 sanitizer executables, which costs as much as
# running the tests. A failing shard's output names the failed tests.
function(add_layer_tests target)
  cmake_parse_arguments(T "" "DIR;SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${T_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PRIVATE ${T_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${target} PRIVATE ${TEST_COMPILE_OPTIONS})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${TEST_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 16)
  use_precompiled_headers(${target} TEST)
  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(name ${target})
    if(T_SHARDS GREATER 1)
      set(name ${target}.${shard})
    endif()
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard};ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
      LABELS ${target} TIMEOUT 900)
  endforeach()
endfunction()
