# Build options and the helpers every folder uses to declare tests, fuzzers and benchmarks.

set(JX_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address' (ASan and UBSan) or 'thread' (TSan)")
option(JX_FUZZ "Build the libFuzzer targets and run them for a bounded time under ctest" OFF)
option(JX_BENCH "Build the benchmarks in bench/" ON)
set(JX_FUZZ_SECONDS 15 CACHE STRING "How long each fuzzer runs under ctest")

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-Wno-c99-designator)
  # Members say which lock guards them (platform/include/jxthreadsafety.h): a missed lock does not build.
  add_compile_options(-Wthread-safety -Werror=thread-safety)
endif()

if(JX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  set(JX_BENCH OFF)
elseif(JX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
  set(JX_BENCH OFF)
  set(JX_FUZZ OFF)
endif()

if(JX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "JX_FUZZ needs clang; fuzzers are not built")
  set(JX_FUZZ OFF)
endif()
if(JX_FUZZ)
  # Every object may be linked into a fuzzer, so all of it carries the coverage instrumentation.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(JX_DEVICE_ROOTS ${CMAKE_BINARY_DIR}/device)
set(JX_FRESH_DEVICE ${CMAKE_SOURCE_DIR}/cmake/run-in-fresh-device.sh)
# A virtual X server of the test's own for the tests of the SDL window; empty without Xvfb (Debian
# package xvfb).
find_program(JX_XVFB_PROGRAM Xvfb)
if(JX_XVFB_PROGRAM)
  set(JX_UNDER_XVFB ${CMAKE_SOURCE_DIR}/cmake/run-under-xvfb.sh)
endif()
set(JX_LSAN_OPTIONS "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
# The tests of the SDL window. With no session bus named, SDL's start makes libdbus fork the process to
# launch one; the child allocates before its exec, and under AddressSanitizer it can stop for good on an
# allocator lock another thread held at the fork, leaving the window's start, and the test, waiting on it.
set(JX_DISPLAY_ENV "JXKIVO_HEADLESS=0;SDL_AUDIODRIVER=dummy;DBUS_SESSION_BUS_ADDRESS=disabled:")

# jx_add_gtest(NAME SOURCES ... LIBS ... [LABELS ...])
# One ctest per test program, each with a device root of its own so tests never share files,
# registry or named objects. Under ThreadSanitizer only programs labelled "threads" are built.
function(jx_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(JX_SANITIZE STREQUAL "thread" AND NOT "threads" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${JX_FRESH_DEVICE} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "JXKIVO_DEVICE=${JX_DEVICE_ROOTS}/${name};JXKIVO_SOURCE=${CMAKE_SOURCE_DIR};JXKIVO_BUILD=${CMAKE_BINARY_DIR};JXKIVO_HEADLESS=1;${JX_LSAN_OPTIONS}"
    LABELS "${T_LABELS}"
    TIMEOUT 600)
endfunction()

# jx_add_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir] [ARGS libFuzzer options ...])
# A libFuzzer program, run under ctest for JX_FUZZ_SECONDS with the sanitizers of the build; ARGS such as
# -max_len=N or -dict=FILE are added to its command line.
function(jx_add_fuzzer name)
  if(NOT JX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # A fixed seed makes a run repeat the inputs of the last one, so a pass here is a pass in CI.
  set(args -seed=1 -max_total_time=${JX_FUZZ_SECONDS} -rss_limit_mb=4096 -timeout=10 ${F_ARGS})
  if(F_CORPUS)
    set(args ${args} ${F_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${JX_FRESH_DEVICE} $<TARGET_FILE:${name}> ${args})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "JXKIVO_DEVICE=${JX_DEVICE_ROOTS}/${name};${JX_LSAN_OPTIONS}"
    LABELS "fuzz" TIMEOUT 600)
endfunction()

# jx_add_benchmark(NAME SOURCES ... LIBS ...)
# A Google Benchmark program; ctest runs it once briefly (label "bench") so that it keeps working.
function(jx_add_benchmark name)
  if(NOT JX_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES} ${CMAKE_SOURCE_DIR}/bench/support/TempDevice.cpp)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  # Timings of an unoptimised build mean nothing, and some cases take minutes there: such a build
  # compiles the benchmarks but ctest runs them only in an optimised one.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  add_test(NAME ${name} COMMAND ${JX_FRESH_DEVICE} $<TARGET_FILE:${name}> --benchmark_min_time=0.01)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "JXKIVO_DEVICE=${JX_DEVICE_ROOTS}/${name};JXKIVO_SOURCE=${CMAKE_SOURCE_DIR};JXKIVO_BUILD=${CMAKE_BINARY_DIR}"
    LABELS "bench" TIMEOUT 900)
endfunction()

# Adds every immediate subfolder of the current folder that holds a CMakeLists.txt.
function(jx_add_subfolders)
  file(GLOB entries RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT entries)
  foreach(entry ${entries})
    get_filename_component(dir ${entry} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# jx_glob_library(NAME STATIC|SHARED DIR dir [EXCLUDE subdir ...] [LIBS ...])
# A subsystem library made of every .cpp below DIR, so that adding a class needs no build edit.
function(jx_glob_library name type)
  cmake_parse_arguments(L "" "DIR" "EXCLUDE;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  foreach(ex ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${L_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${L_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
    return()
  endif()
  add_library(${name} ${type} ${sources})
  target_include_directories(${name} PUBLIC ${L_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()
