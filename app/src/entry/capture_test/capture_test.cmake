# --test-capture end to end under Wine: the copy of the program with the recorder's test services,
# since Wine has neither desktop duplication nor Media Foundation's H.264 encoder.
if(WIN32 AND TAVRIN_TEST_BACKENDS)
  tavrin_add_wine_test(e2e_test_capture
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/entry/capture_test/test_capture.sh"
            "$<TARGET_FILE:tavrin_exe_test_backends>" "${CMAKE_SOURCE_DIR}/tools/wine-run" @WINE_PREFIX@
    LABELS e2e)
  # It counts the frames of 30 and 60 fps recordings, which measures the recorder only while its
  # threads get a core when a slot is due: the recorder needs about 1 ms a frame here
  # (tools/bench-recorder.sh), but beside fifteen other Wine sessions on eight cores a pass waited
  # 25 ms for one. So it runs with no other test beside it.
  set_tests_properties(e2e_test_capture PROPERTIES RUN_SERIAL TRUE)
endif()
