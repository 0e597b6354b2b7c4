# Test-only encoders for recordings (tools/deps.d/recording.sh): openh264 and vo-aacenc built for
# Windows. TAVRIN_TEST_BACKENDS also builds a copy of the program whose recorder uses test services
# where Wine lacks the system's (a GDI grab, these encoders, the default capture endpoint's sound);
# tools/test.sh sets it, and the program we ship is never linked with them.
option(TAVRIN_TEST_BACKENDS "Also build the program with recorder test services for Wine (never shipped)" OFF)
if(WIN32 AND TAVRIN_RECORDING_ENCODERS_DIR AND EXISTS "${TAVRIN_RECORDING_ENCODERS_DIR}/lib/libopenh264.a")
  add_library(tavrin_openh264 STATIC IMPORTED)
  set_target_properties(tavrin_openh264 PROPERTIES IMPORTED_LOCATION "${TAVRIN_RECORDING_ENCODERS_DIR}/lib/libopenh264.a")
  add_library(tavrin_voaacenc STATIC IMPORTED)
  set_target_properties(tavrin_voaacenc PROPERTIES IMPORTED_LOCATION "${TAVRIN_RECORDING_ENCODERS_DIR}/lib/libvo-aacenc.a")
  add_library(tavrin_encoder_libs INTERFACE)
  target_include_directories(tavrin_encoder_libs SYSTEM INTERFACE "${TAVRIN_RECORDING_ENCODERS_DIR}/include")
  target_link_libraries(tavrin_encoder_libs INTERFACE tavrin_openh264 tavrin_voaacenc)
  set(TAVRIN_HAVE_TEST_ENCODERS ON)
elseif(TAVRIN_TEST_BACKENDS)
  message(FATAL_ERROR "TAVRIN_TEST_BACKENDS needs the encoders from tools/deps.sh")
endif()
