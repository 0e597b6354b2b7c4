if(WIN32)
  # Its window tests put a topmost window on the one X display the screen-grabbing tests share.
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL
                 set_tests_properties app_capture_test PROPERTIES RESOURCE_LOCK clipboard)
endif()
# --test-capture end to end under Wine: the copy of the program with the recorder's test services,
# since Wine has neither desktop duplication nor Media Foundation's H.264 encoder.
if(WIN32 AND TAVRIN_TEST_BACKENDS)
  add_test(NAME e2e_test_capture
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/capture_test/test_capture.sh"
                   "$<TARGET_FILE:tavrin_exe_test_backends>" "${CMAKE_SOURCE_DIR}/tools/wine-run"
                   "${CMAKE_BINARY_DIR}/wine-prefix")
  set_tests_properties(e2e_test_capture PROPERTIES TIMEOUT 300 LABELS e2e RESOURCE_LOCK clipboard)
endif()
