# Helpers shared by every folder's CMakeLists.txt.

# quaymor_library(<target> [DEPS <targets or libraries>...] [SOURCES <extra sources>...])
# One static library per folder, built from every .cpp in the folder.
function(quaymor_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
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
endfunction()

# quaymor_test(<target> [DEPS ...] [SOURCES ...] [TIMEOUT seconds])
# One test program per test folder, built from every .cpp in the folder, and one CTest entry that
# runs the whole program in one process: starting a sanitized process per test case cost more than
# the cases themselves. Every test must therefore leave the process as it found it. Run a single
# case with `<program> --gtest_filter=Suite.Case`.
function(quaymor_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Every program also carries the time limit per case, so that a hung case names itself.
  add_executable(${target} ${sources} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/CaseTimeLimit.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Brief output: only failing cases are printed, with their messages.
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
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
