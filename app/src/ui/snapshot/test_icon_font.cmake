# The icon font of the end-to-end tests (Wine has no Windows icon font): made at build time with
# Debian's python3-fonttools, beside the exe as test-fonts/SegoeIcons.ttf.
if(WIN32)
  find_program(TAVRIN_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  set(icon_font "${CMAKE_BINARY_DIR}/test-fonts/SegoeIcons.ttf")
  set(icon_script "${CMAKE_SOURCE_DIR}/app/tests/e2e/make_icon_font.py")
  add_custom_command(OUTPUT "${icon_font}"
                     COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/test-fonts"
                     COMMAND "${TAVRIN_FONT_PYTHON}" "${icon_script}" "${icon_font}"
                     DEPENDS "${icon_script}" VERBATIM)
  add_custom_target(tavrin_test_icon_font ALL DEPENDS "${icon_font}")
endif()
