# The icon font of the tests (Wine has no Windows icon font, the native build none at all): made at
# build time with Debian's python3-fonttools, as test-fonts/SegoeIcons.ttf in the build folder. The
# end-to-end scripts copy it into the Wine prefix; the font tests read it there. Beside it the other
# fonts the tests put in a fonts folder (make_test_fonts.py): damaged ones, and a colour emoji font.
set(TAVRIN_TEST_ICON_FONT "${CMAKE_BINARY_DIR}/test-fonts/SegoeIcons.ttf")
set(icon_script "${CMAKE_SOURCE_DIR}/app/tests/e2e/make_icon_font.py")
add_custom_command(OUTPUT "${TAVRIN_TEST_ICON_FONT}"
                   COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/test-fonts"
                   COMMAND "${TAVRIN_PYTHON3}" "${icon_script}" "${TAVRIN_TEST_ICON_FONT}"
                   DEPENDS "${icon_script}" VERBATIM)
set(test_fonts_script "${CMAKE_SOURCE_DIR}/app/tests/e2e/make_test_fonts.py")
set(test_fonts_stamp "${CMAKE_BINARY_DIR}/test-fonts/emoji/seguiemj.ttf")
add_custom_command(OUTPUT "${test_fonts_stamp}"
                   COMMAND "${TAVRIN_PYTHON3}" "${test_fonts_script}" "${CMAKE_BINARY_DIR}/test-fonts"
                   DEPENDS "${test_fonts_script}" VERBATIM)
add_custom_target(tavrin_test_icon_font ALL DEPENDS "${TAVRIN_TEST_ICON_FONT}" "${test_fonts_stamp}")
