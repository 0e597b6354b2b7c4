# The recorder's desktop duplication.
if(WIN32)
  target_link_libraries(tavrin_app PUBLIC d3d11 dxgi)
endif()

# The recorder on the test services (GDI grab, test encoders): its own test binary, since those
# objects replace the shipped ones for the whole binary, and the benchmark (tools/bench-recorder.sh).
set(backend_tests "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/backends")
tavrin_tests_built_elsewhere("${backend_tests}")
if(WIN32 AND TAVRIN_TEST_BACKENDS AND TAVRIN_HAVE_TEST_ENCODERS)
  add_executable(app_recorder_backends_tests "${backend_tests}/gdi_source_test_win.cpp"
                 "${backend_tests}/record_screen_test_win.cpp" $<TARGET_OBJECTS:tavrin_test_backends>)
  tavrin_warnings(app_recorder_backends_tests)
  target_compile_options(app_recorder_backends_tests PRIVATE -O1)
  target_include_directories(app_recorder_backends_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording")
  # The app tree's test support, as every test binary of the tree (it brings the core's with it).
  target_link_libraries(app_recorder_backends_tests PRIVATE tavrin_app_test_support tavrin_test_encoders
                        tavrin_app tavrin_core tavrin_sysdeps GTest::gtest_main)
  tavrin_add_wine_test(app_recorder_backends
    COMMAND "${CMAKE_SOURCE_DIR}/tools/wine-run" --prefix=@WINE_PREFIX@ "$<TARGET_FILE:app_recorder_backends_tests>"
            --gtest_output=xml:Z:${CMAKE_BINARY_DIR}/test-results/app_recorder_backends.xml
    TIMEOUT 120 LABELS app)

  add_executable(recorder_bench EXCLUDE_FROM_ALL "${CMAKE_CURRENT_SOURCE_DIR}/bench/recorder_bench_win.cpp"
                 $<TARGET_OBJECTS:tavrin_test_backends>)
  tavrin_warnings(recorder_bench)
  target_link_libraries(recorder_bench PRIVATE tavrin_test_encoders tavrin_app tavrin_core)
endif()
