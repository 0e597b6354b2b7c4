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
  math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
  math(EXPR next_build "${TAVRIN_BUILD_NUMBER} + 1")
  set(next "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch}")
  set(files "${CMAKE_CURRENT_BINARY_DIR}/release-next")
  tavrin_release_files("${files}" "${next}" "${next_build}")
  set(out "${CMAKE_BINARY_DIR}/test-release")
  file(WRITE "${out}/version.txt" "${next}\n${next_build}\n")

  add_library(tavrin_version_next OBJECT "${app}/src/platform/version/version.cpp")
  target_include_directories(tavrin_version_next PRIVATE "${app}/src" "${files}")
  target_link_libraries(tavrin_version_next PRIVATE tavrin_sysdeps)
  add_executable(tavrin_exe_next WIN32 $<TARGET_OBJECTS:tavrin_main> $<TARGET_OBJECTS:tavrin_version_next>
                                       "${files}/app.rc")
  set_source_files_properties("${files}/app.rc" PROPERTIES OBJECT_DEPENDS "${files}/app.manifest")
  target_include_directories(tavrin_exe_next PRIVATE "${files}")
  set_target_properties(tavrin_exe_next PROPERTIES OUTPUT_NAME "${TAVRIN_PRODUCT_NAME}"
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
