# Helpers shared by every folder's CMakeLists.txt.

# Unity builds: a target that opts in with UNITY <n> is compiled in groups of <n> of its sources
# joined into one unit, which parses the shared headers (the standard library, GoogleTest, the
# platform layer) once per group instead of once per file and instantiates their templates once.
# Sources joined in one unit share one translation unit: two files that define the same name in an
# anonymous namespace (or as a static function), or one whose macros or system headers upset the
# next, collide. Such a file is left out by adding its path (from the top folder) to
# cmake/UnitySkip.txt, and is then compiled on its own. The groups are cut by position in the
# sorted file list, counting the files left out, so leaving one out moves no other file to another
# group.
# Files that include a system header whose macros and types meet the names of the rest (Xlib's
# None, Bool, Status, Window...) but stand together among themselves are named apart (APART below):
# they are joined into one unit of their own, whatever the group size. It is one unit because the
# first of them includes the platform's headers before the system's, as every later one relies on.
# -DQUAYMOR_UNITY=OFF builds every file on its own, as a check that each stands alone.
# -DQUAYMOR_UNITY_SIZE=<n> gives every such target groups of <n> files instead of its own size:
# larger groups parse and instantiate less in all, smaller ones rebuild less after an edit. A size
# above every target's file count joins each target's sources into one unit, as a check that they
# stand together in any grouping.
option(QUAYMOR_UNITY "Join the sources of the targets that opt in into unity groups" ON)
set(QUAYMOR_UNITY_SIZE "" CACHE STRING "Files per unity group of every target that opts in (empty: the target's own)")

set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/cmake/UnitySkip.txt)
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/UnitySkip.txt QUAYMOR_UNITY_SKIP REGEX "^[^#]")
list(TRANSFORM QUAYMOR_UNITY_SKIP STRIP)
list(TRANSFORM QUAYMOR_UNITY_SKIP PREPEND ${PROJECT_SOURCE_DIR}/)

# quaymor_unity(<target> <group size> [APART <sources>...])
function(quaymor_unity target size)
  if(NOT QUAYMOR_UNITY)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "APART" ${ARGN})
  if(QUAYMOR_UNITY_SIZE)
    set(size ${QUAYMOR_UNITY_SIZE})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes the sources a unity unit includes for headers and warns of each class there that
  # uses a type of the anonymous namespace, which is sound in a source of its own.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  set(skipped ${QUAYMOR_UNITY_SKIP})
  set(apart)
  foreach(file IN LISTS ARG_APART)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND apart ${file})
  endforeach()
  get_target_property(sources ${target} SOURCES)
  set(index 0)
  foreach(file IN LISTS sources)
    if(NOT file MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(file IN_LIST apart)
      set(group apart)
    else()
      math(EXPR group "${index} / ${size}")
      math(EXPR index "${index} + 1")
    endif()
    if(NOT file IN_LIST skipped)
      set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    endif()
  endforeach()
endfunction()

# Precompiled headers (-DQUAYMOR_PCH=ON, as test.sh builds): the standard library headers that
# most sources include, and GoogleTest for the test programs, are parsed once for all libraries and
# once for all test programs (the holders quaymor_pch_library and quaymor_pch_program in the top
# CMakeLists.txt) instead of once per unit. Off by default because ccache caches a unit built with a
# precompiled header only under CCACHE_SLOPPINESS=pch_defines,time_macros (test.sh sets it).
option(QUAYMOR_PCH "Precompile the standard library and GoogleTest headers" OFF)
set(QUAYMOR_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <functional> <limits> <map> <memory> <mutex> <optional> <set> <sstream>
  <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)

# In a sanitizer build the test programs' own code is compiled without optimisation: it is run to
# be checked, not timed, and compiles in less than half the time. It is also compiled without
# UndefinedBehaviorSanitizer, whose checks double the time GCC takes over a test's unit: what it
# checks is the code under test, in the libraries (and the test support library), which keep the
# build's optimisation and both sanitizers. AddressSanitizer stays on everywhere, cheap to compile,
# so that a test that reads freed or foreign memory is still caught.
set(QUAYMOR_TEST_COMPILE_OPTIONS)
if(QUAYMOR_SANITIZE OR QUAYMOR_TSAN)
  set(QUAYMOR_TEST_COMPILE_OPTIONS -O0)
endif()
if(QUAYMOR_SANITIZE)
  list(APPEND QUAYMOR_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
endif()

# quaymor_pch(<target> library|program): the target uses the precompiled headers of its kind.
function(quaymor_pch target kind)
  if(QUAYMOR_PCH AND TARGET quaymor_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM quaymor_pch_${kind})
  endif()
endfunction()

# quaymor_library(<target> [DEPS <targets or libraries>...] [SOURCES <extra sources>...]
#                  [UNITY <group size> [UNITY_APART <sources>...]])
# One static library per folder, built from every .cpp in the folder.
function(quaymor_library target)
  cmake_parse_arguments(ARG "" "UNITY" "DEPS;SOURCES;UNITY_APART" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources AND NOT ARG_SOURCES)
    # A folder with headers only so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  quaymor_pch(${target} library)
  if(ARG_UNITY)
    quaymor_unity(${target} ${ARG_UNITY} APART ${ARG_UNITY_APART})
  endif()
endfunction()

# The time limit of every CTest entry (a test program, a corpus replay), far above the slowest on
# two busy cores: test_windows took 392 s there, on a machine loaded three times over. A hung case is
# ended sooner, by the limit per case (tests/support/program/CaseTimeLimit.cpp); a program that comes near
# this limit is run as several entries, each a part of its cases (see tests/program).
set(QUAYMOR_TEST_TIMEOUT 900)

# quaymor_test(<target> [DEPS ...] [SOURCES ...] [TIMEOUT seconds]
#              [UNITY <group size> [UNITY_APART <sources>...]])
# One test program per test folder, built from every .cpp in the folder, and one CTest entry that
# runs the whole program in one process: starting a sanitized process per test case cost more than
# the cases themselves. Every test must therefore leave the process as it found it. Run a single
# case with `<program> --gtest_filter=Suite.Case`. TIMEOUT defaults to QUAYMOR_TEST_TIMEOUT.
function(quaymor_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT;UNITY" "DEPS;SOURCES;UNITY_APART" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${QUAYMOR_TEST_TIMEOUT})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # Every program also carries the time limit per case, so that a hung case names itself, and a
  # temporary folder of its own (tests/support); their objects are compiled once for all programs.
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} quaymor_test_program_parts GTest::gtest GTest::gtest_main
                        GTest::gmock)
  target_compile_options(${target} PRIVATE ${QUAYMOR_TEST_COMPILE_OPTIONS})
  quaymor_pch(${target} program)
  if(ARG_UNITY)
    quaymor_unity(${target} ${ARG_UNITY} APART ${ARG_UNITY_APART})
  endif()
  # Brief output: only failing cases are printed, with their messages.
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# quaymor_program_bench(<target> <source>): a bench that runs the station's program built alongside
# (build it with -DCMAKE_BUILD_TYPE=Release), found through QUAYMOR_PROGRAM.
function(quaymor_program_bench target source)
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE QUAYMOR_PROGRAM="$<TARGET_FILE:quaymor>")
  find_package(Threads REQUIRED)
  target_link_libraries(${target} PRIVATE Threads::Threads)
  add_dependencies(${target} quaymor)
endfunction()

# Adds every folder below <root> that holds a CMakeLists.txt (tests and benchmarks).
function(quaymor_add_tree root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir ${list_file} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    add_subdirectory(${dir} ${PROJECT_BINARY_DIR}/${rel})
  endforeach()
endfunction()

# quaymor_decoder_beside(<target>): a program loads the sound decoder library from its own folder
# only (platform/shell/DynLibs.h), where the install puts it beside the installed program; in the
# build tree a link to the library this build makes is put beside the target's file.
function(quaymor_decoder_beside target)
  if(NOT TARGET sonavel)
    return()
  endif()
  add_dependencies(${target} sonavel)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:sonavel>
                             $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_NAME:sonavel>
                     VERBATIM)
endfunction()
