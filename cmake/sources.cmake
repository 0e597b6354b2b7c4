# Source selection by name: `*_win.cpp` and anything under a `windows/` folder build only for Windows,
# `*_posix.cpp` only for the host. Everything else is portable and builds in both. A `test_backends/`
# folder holds what only tests link (test encoders, services that stand in for ones Wine lacks): never
# a library's; its module's fragment builds it for the tests.

function(tavrin_collect_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(picked)
  foreach(f IN LISTS all)
    file(RELATIVE_PATH rel "${dir}" "${f}")
    if(rel MATCHES "(^|/)test_backends/")
      continue()
    endif()
    get_filename_component(name "${f}" NAME)
    set(win_only OFF)
    set(posix_only OFF)
    if(name MATCHES "_win\\.cpp$" OR rel MATCHES "(^|/)windows/")
      set(win_only ON)
    endif()
    if(name MATCHES "_posix\\.cpp$")
      set(posix_only ON)
    endif()
    if((WIN32 AND posix_only) OR (NOT WIN32 AND win_only))
      continue()
    endif()
    list(APPEND picked "${f}")
  endforeach()
  set(${out} "${picked}" PARENT_SCOPE)
endfunction()

function(tavrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# The standard headers most files include, and {fmt}'s, cost seconds a file: a target with many
# files compiles them once, as a precompiled header.
option(TAVRIN_PCH "Precompile the common headers of the libraries and the tests" ON)
set(TAVRIN_COMMON_HEADERS <algorithm> <array> <atomic> <chrono> <cstdint> <filesystem> <fstream> <functional>
    <memory> <mutex> <optional> <span> <string> <string_view> <system_error> <thread> <vector> <fmt/format.h>)
function(tavrin_precompile_common_headers target)
  if(TAVRIN_PCH)
    target_precompile_headers(${target} PRIVATE ${TAVRIN_COMMON_HEADERS})
  endif()
endfunction()

# A library's files compile a few to one unit (unity build), as the tests' do: each unit reads the
# headers once, which halves a build on two cores. So no two files of a library define one
# file-local name, and a file's macros end with the file.
function(tavrin_compile_in_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# A tree's test-support library: the files in `tests_root`/support, included from `tests_root`
# ("support/scratch_dir.hpp"), so no test reaches into another folder by a relative path.
function(tavrin_add_test_support name tests_root)
  tavrin_collect_sources(sources "${tests_root}/support")
  add_library(${name} STATIC ${sources})
  tavrin_warnings(${name})
  target_include_directories(${name} PUBLIC "${tests_root}")
  target_link_libraries(${name} PUBLIC ${ARGN} GTest::gtest)
  # As the test binaries: little to gain from the release build's optimisation.
  if(WIN32)
    target_compile_options(${name} PRIVATE -O1)
  endif()
endfunction()

# A folder of tests whose files build into a binary of their own, made where it is declared (its
# objects replace the library's, say): the binary of the folder above leaves its tests out.
function(tavrin_tests_built_elsewhere dir)
  set_property(GLOBAL APPEND PROPERTY TAVRIN_TESTS_BUILT_ELSEWHERE "${dir}")
endfunction()

# One GoogleTest binary per folder below `root` (recursively taking its test files, named
# `*_test.cpp`, or `*_test_win.cpp` / `*_test_posix.cpp` for one platform's), linked with
# the tree's test-support library; ctest runs it (under Wine for Windows) and keeps a JUnit-style
# report for the test script's totals.
function(tavrin_add_test_folders prefix root support)
  get_property(elsewhere GLOBAL PROPERTY TAVRIN_TESTS_BUILT_ELSEWHERE)
  if(NOT IS_DIRECTORY "${root}")
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true "${root}/*")
  foreach(dir IN LISTS children)
    if(NOT IS_DIRECTORY "${dir}")
      continue()
    endif()
    get_filename_component(folder "${dir}" NAME)
    tavrin_collect_sources(all "${dir}")
    set(tests)
    foreach(f IN LISTS all)
      if(NOT f MATCHES "_test(_win|_posix)?\\.cpp$")
        continue()
      endif()
      get_filename_component(f_dir "${f}" DIRECTORY)
      if(f_dir IN_LIST elsewhere)
        continue()
      endif()
      list(APPEND tests "${f}")
    endforeach()
    if(NOT tests)
      continue()
    endif()
    set(name "${prefix}_${folder}")
    # Labelled by tree (app or core), whatever layer the folder is in.
    string(REGEX REPLACE "_.*" "" label "${prefix}")
    add_executable(${name}_tests ${tests})
    tavrin_warnings(${name}_tests)
    target_include_directories(${name}_tests PRIVATE "${dir}")
    target_link_libraries(${name}_tests PRIVATE ${support} tavrin_app tavrin_core tavrin_sysdeps GTest::gmock
                                                GTest::gtest_main)
    if(TAVRIN_HAVE_IMGUI)
      target_link_libraries(${name}_tests PRIVATE imgui)
    endif()
    # A folder's test files compile together, a few to one unit (unity build): their headers are
    # read once a batch, not once a file. So no two test files of a folder may define one file-local
    # name: a helper they share lives in the tree's support folder.
    set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # The Windows build optimises for the program; the tests' own code needs little of it and
    # compiles about a third faster at -O1 (the precompiled headers must agree).
    if(WIN32)
      target_compile_options(${name}_tests PRIVATE -O1)
    endif()
    # GoogleTest's headers and the common ones: compiled once for all test binaries.
    if(TARGET tavrin_test_pch)
      target_precompile_headers(${name}_tests REUSE_FROM tavrin_test_pch)
    else()
      add_library(tavrin_test_pch OBJECT "${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp")
      if(WIN32)
        target_compile_options(tavrin_test_pch PRIVATE -O1)
      endif()
      target_link_libraries(tavrin_test_pch PRIVATE tavrin_app tavrin_core tavrin_sysdeps GTest::gmock GTest::gtest)
      if(TAVRIN_HAVE_IMGUI)
        target_link_libraries(tavrin_test_pch PRIVATE imgui)
      endif()
      tavrin_warnings(tavrin_test_pch)
      target_precompile_headers(tavrin_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
      tavrin_precompile_common_headers(tavrin_test_pch)
      target_precompile_headers(${name}_tests REUSE_FROM tavrin_test_pch)
    endif()
    # Under Wine a Unix path must go through drive Z: to mean the same folder.
    set(report "${CMAKE_BINARY_DIR}/test-results/${name}.xml")
    if(WIN32)
      set(report "Z:${report}")
    endif()
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/test-results")
    if(WIN32)
      tavrin_add_wine_test(${name} COMMAND "${CMAKE_SOURCE_DIR}/tools/wine-run" --prefix=@WINE_PREFIX@
                                           "$<TARGET_FILE:${name}_tests>" --gtest_output=xml:${report}
                           LABELS "${label}")
    else()
      add_test(NAME ${name} COMMAND ${name}_tests --gtest_output=xml:${report})
      set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "${label}")
    endif()
  endforeach()
endfunction()
