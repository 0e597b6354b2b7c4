# The player's system libraries: Direct3D 11 and Media Foundation's platform.
if(WIN32)
  target_link_libraries(tavrin_app PUBLIC d3d11 mfplat)
endif()

# Test videos for the player's tests, made with ffmpeg when it is installed (tools/deps.d/preview.sh).
# Deferred to the end of the top directory, where the test targets exist.
function(tavrin_player_test_media)
  if(NOT WIN32 OR NOT TARGET app_gui_player_tests)
    return()
  endif()
  find_program(TAVRIN_FFMPEG ffmpeg)
  if(NOT TAVRIN_FFMPEG)
    message(STATUS "ffmpeg not found: the player tests skip their videos")
    return()
  endif()
  set(dir "${CMAKE_BINARY_DIR}/test-media")
  set(common -hide_banner -loglevel error -y)
  add_custom_command(OUTPUT "${dir}/colour.mp4" "${dir}/colour-sound.mp4"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND "${TAVRIN_FFMPEG}" ${common} -f lavfi -i "color=c=0x3366CC:s=320x240:r=30:d=1.5"
            -c:v libx264 -pix_fmt yuv420p -movflags +faststart "${dir}/colour.mp4"
    COMMAND "${TAVRIN_FFMPEG}" ${common} -f lavfi -i "color=c=0x3366CC:s=320x240:r=30:d=1.5"
            -f lavfi -i "sine=frequency=440:duration=1.5" -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest
            -movflags +faststart "${dir}/colour-sound.mp4"
    VERBATIM)
  add_custom_target(player_test_media ALL DEPENDS "${dir}/colour.mp4" "${dir}/colour-sound.mp4")
  add_dependencies(app_gui_player_tests player_test_media)
  target_compile_definitions(app_gui_player_tests PRIVATE "TAVRIN_TEST_MEDIA_DIR=\"Z:${dir}\"")
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tavrin_player_test_media)

# The player's tests also play a file from the recorder's test writer (openh264 and our muxer).
if(WIN32 AND TAVRIN_HAVE_TEST_ENCODERS)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL
                 target_link_libraries app_gui_player_tests PRIVATE tavrin_test_encoders)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL
                 target_compile_definitions app_gui_player_tests PRIVATE TAVRIN_HAVE_TEST_ENCODERS)
endif()
