# Screen recordings: the writer's system libraries, the test services and the conversion benchmark.
# The test services are the files in test_backends/, which the library never takes: our MP4 muxer
# (portable, tested natively too), the test encoders and the services of the copy with them.
set(test_backends "${CMAKE_CURRENT_SOURCE_DIR}/src/features/recording/test_backends")
add_library(tavrin_test_muxer STATIC "${test_backends}/mp4_mux.cpp")
tavrin_warnings(tavrin_test_muxer)
target_link_libraries(tavrin_test_muxer PUBLIC tavrin_app)
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL
               target_link_libraries app_features_recording_tests PRIVATE tavrin_test_muxer)
if(WIN32)
  target_link_libraries(tavrin_app PUBLIC mfplat mfreadwrite mfuuid ole32)
  # Out of the library's unity build: the files using MinGW's <audioclient.h> (sound capture), whose
  # types Media Foundation's headers define again, and the services the test-backends copy below
  # replaces (each must stay a library member of its own for the replacement to link).
  set(rec "${CMAKE_CURRENT_SOURCE_DIR}/src/features/recording")
  set_source_files_properties("${rec}/loopback_win.cpp" "${rec}/recorder_win.cpp" "${rec}/sound_thread_win.cpp"
                              "${rec}/sound_endpoint_win.cpp" "${rec}/mp4_writer_win.cpp" "${rec}/recorder_source_win.cpp"
                              "${rec}/frame_shape_win.cpp" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # The test encoders' sink is its own library: the shipped program never links it; the recording
  # tests always do (they write real files with it), and so does the test-backends copy below.
  if(TAVRIN_HAVE_TEST_ENCODERS)
    add_library(tavrin_test_encoders STATIC "${test_backends}/test_encoders_win.cpp")
    tavrin_warnings(tavrin_test_encoders)
    target_link_libraries(tavrin_test_encoders PUBLIC tavrin_test_muxer tavrin_app tavrin_encoder_libs)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL
                   target_link_libraries app_features_recording_tests PRIVATE tavrin_test_encoders)
    # Files written with them, read back by the host's ffprobe and ffmpeg.
    add_executable(tavrin_recording_sample "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/write_sample_win.cpp")
    set_target_properties(tavrin_recording_sample PROPERTIES OUTPUT_NAME "recording-sample"
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
    tavrin_warnings(tavrin_recording_sample)
    target_link_libraries(tavrin_recording_sample PRIVATE tavrin_test_encoders)
    target_link_options(tavrin_recording_sample PRIVATE -municode)
    tavrin_add_wine_test(recording_ffprobe
      COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/ffprobe_check.sh"
              "$<TARGET_FILE:tavrin_recording_sample>" "${CMAKE_SOURCE_DIR}/tools/wine-run" @WINE_PREFIX@
      TIMEOUT 300 LABELS app)
  endif()
  # The sound: the shipped loopback path and the capture-endpoint seam, against a PulseAudio null sink.
  set(sound_tool "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/sound_capture_win.cpp")
  add_executable(tavrin_sound_loopback "${sound_tool}")
  add_executable(tavrin_sound_seam "${sound_tool}" "${test_backends}/sound_endpoint_win.cpp")
  foreach(tool IN ITEMS tavrin_sound_loopback tavrin_sound_seam)
    tavrin_warnings(${tool})
    target_link_libraries(${tool} PRIVATE tavrin_app)
    set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  endforeach()
  set_target_properties(tavrin_sound_loopback PROPERTIES OUTPUT_NAME "sound-loopback")
  set_target_properties(tavrin_sound_seam PROPERTIES OUTPUT_NAME "sound-seam")
  tavrin_add_wine_test(recording_sound
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/sound_seam_check.sh"
            "$<TARGET_FILE:tavrin_sound_loopback>" "$<TARGET_FILE:tavrin_sound_seam>"
            "${CMAKE_SOURCE_DIR}/tools/wine-run" @WINE_PREFIX@
    TIMEOUT 120 LABELS app)
  # A second copy of the program for tests under Wine: the picture source, the sound, the writer
  # and the frame are the test ones (a GDI grab, the capture endpoint, the test encoders, a frame
  # cut out by a region). The program we ship,
  # "Tavrin Clipboard Manager.exe", is never linked with them.
  if(TAVRIN_TEST_BACKENDS)
    add_library(tavrin_test_backends OBJECT "${test_backends}/sound_endpoint_win.cpp" "${test_backends}/mp4_writer_win.cpp"
                                            "${test_backends}/recorder_source_win.cpp" "${test_backends}/frame_shape_win.cpp")
    tavrin_warnings(tavrin_test_backends)
    target_link_libraries(tavrin_test_backends PRIVATE tavrin_app tavrin_encoder_libs)
    # Objects named first: the library's shipped versions of these files are then never pulled in.
    add_executable(tavrin_exe_test_backends WIN32 $<TARGET_OBJECTS:tavrin_main>
                   $<TARGET_OBJECTS:tavrin_test_backends> "${TAVRIN_RELEASE_DIR}/app.rc")
    target_include_directories(tavrin_exe_test_backends PRIVATE "${TAVRIN_RELEASE_DIR}")
    set_target_properties(tavrin_exe_test_backends PROPERTIES
      OUTPUT_NAME "${TAVRIN_PRODUCT_NAME} (test backends)" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
    tavrin_warnings(tavrin_exe_test_backends)
    target_link_libraries(tavrin_exe_test_backends PRIVATE tavrin_test_encoders tavrin_app tavrin_core)
    target_link_options(tavrin_exe_test_backends PRIVATE -municode -s)
    # A window of one colour with the arrow pointer, for the recording scripts.
    add_executable(tavrin_colour_window "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/colour_window_win.cpp")
    set_target_properties(tavrin_colour_window PROPERTIES OUTPUT_NAME "colour-window"
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
    tavrin_warnings(tavrin_colour_window)
    target_link_options(tavrin_colour_window PRIVATE -municode)
  endif()
endif()

add_executable(nv12_bench EXCLUDE_FROM_ALL "${CMAKE_CURRENT_SOURCE_DIR}/bench/nv12_bench.cpp")
tavrin_warnings(nv12_bench)
target_link_libraries(nv12_bench PRIVATE tavrin_app)
