# The updater's libraries reach every user of the application library (the self-test signs and zips too).
target_link_libraries(tavrin_app PUBLIC tavrin_updater_libs)

# The test release: the same program linked again with a higher version and build (patch + 1, build + 1),
# for the end-to-end scripts to serve as an update (tools/test-release.py). Only version.cpp and the
# version resource differ; everything else is the very library the program is linked from.
# version.cpp stays a library member of its own (out of the unity build) so the test release's
# copy replaces it.
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/src/platform/version/version.cpp"
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
function(tavrin_add_test_release)
  set(app "${CMAKE_CURRENT_SOURCE_DIR}")
  file(READ "${app}/src/platform/version/version.cpp" version_source)
  string(REGEX MATCH "TAVRIN_VERSION_TEXT \"([0-9]+)\\.([0-9]+)\\.([0-9]+)\"" _ "${version_source}")
  set(major ${CMAKE_MATCH_1})
  set(minor ${CMAKE_MATCH_2})
  set(patch ${CMAKE_MATCH_3})
  string(REGEX MATCH "TAVRIN_BUILD_NUMBER \"([0-9]+)\"" _ "${version_source}")
  set(build ${CMAKE_MATCH_1})
  if(NOT build)
    message(FATAL_ERROR "version.cpp: version or build number not found")
  endif()
  math(EXPR next_patch "${patch} + 1")
  math(EXPR next_build "${build} + 1")
  set(version "${major}.${minor}.${patch}")
  set(next "${major}.${minor}.${next_patch}")

  file(READ "${app}/res/app.rc.in" rc)
  string(REPLACE "${major},${minor},${patch},0" "${major},${minor},${next_patch},0" rc "${rc}")
  string(REPLACE "\"${version} (${build})\"" "\"${next} (${next_build})\"" rc "${rc}")
  string(REPLACE "\"${version}\"" "\"${next}\"" rc "${rc}")
  set(out "${CMAKE_BINARY_DIR}/test-release")
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/app-next.rc.in" "${rc}")
  set(TAVRIN_APP_ICON "${app}/res/app.ico")
  if(EXISTS "${TAVRIN_APP_ICON}")
    set(TAVRIN_APP_ICON_EXISTS ON)
  endif()
  configure_file("${CMAKE_CURRENT_BINARY_DIR}/app-next.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/app-next.rc" @ONLY)
  file(WRITE "${out}/version.txt" "${next}\n${next_build}\n")

  add_library(tavrin_version_next OBJECT "${app}/src/platform/version/version.cpp")
  target_compile_definitions(tavrin_version_next PRIVATE TAVRIN_VERSION_TEXT="${next}"
                                                         TAVRIN_BUILD_NUMBER="${next_build}")
  target_link_libraries(tavrin_version_next PRIVATE tavrin_sysdeps)
  add_executable(tavrin_exe_next WIN32 $<TARGET_OBJECTS:tavrin_main> $<TARGET_OBJECTS:tavrin_version_next>
                                       "${CMAKE_CURRENT_BINARY_DIR}/app-next.rc")
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/app-next.rc" PROPERTIES
    OBJECT_DEPENDS "${app}/res/app.manifest")
  target_include_directories(tavrin_exe_next PRIVATE "${app}/res")
  set_target_properties(tavrin_exe_next PROPERTIES OUTPUT_NAME "Tavrin Clipboard Manager"
    RUNTIME_OUTPUT_DIRECTORY "${out}")
  target_link_libraries(tavrin_exe_next PRIVATE tavrin_app tavrin_core)
  target_link_options(tavrin_exe_next PRIVATE -municode -s)
endfunction()
if(WIN32)
  tavrin_add_test_release()
endif()

# Chooses "Restart to Update…" in the tray menu of a running copy, for the update scripts.
if(WIN32)
  add_executable(tavrin_update_helper "${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/update_helper_win.cpp")
  set_target_properties(tavrin_update_helper PROPERTIES OUTPUT_NAME "update-helper"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  target_link_libraries(tavrin_update_helper PRIVATE tavrin_app tavrin_core)
  target_link_options(tavrin_update_helper PRIVATE -municode)
endif()
