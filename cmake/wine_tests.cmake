# Windows tests run under Wine, each in a session of its own (tools/wine-session): a private X
# display and a fresh copy of the build's template prefix with its own wineserver, so its desktop,
# clipboard, registry and hotkeys are its alone and ctest -j runs the tests side by side.
#
#   tavrin_add_wine_test(NAME COMMAND ARGS... [TIMEOUT SECONDS] [SCREEN WxHxDEPTH] [LABELS LABEL...])
#
# "@WINE_PREFIX@" in the command stands for the session's prefix. SCREEN sizes the session's display
# (1920x1080x24 when not given). Programs start through tools/exit-relay (TAVRIN_EXIT_RELAY, read by
# tools/wine-run), so a test sees each program's own exit code.
set(TAVRIN_WINE_TEMPLATE "${CMAKE_BINARY_DIR}/wine-template")

function(tavrin_add_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;SCREEN" "COMMAND;LABELS")
  set(prefix "${CMAKE_BINARY_DIR}/wine-sessions/${name}")
  list(TRANSFORM arg_COMMAND REPLACE "@WINE_PREFIX@" "${prefix}")
  add_test(NAME ${name} COMMAND "${CMAKE_SOURCE_DIR}/tools/wine-session" "${TAVRIN_WINE_TEMPLATE}" "${prefix}"
                                ${arg_COMMAND})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS "${arg_LABELS}"
                                           ENVIRONMENT "TAVRIN_TEST_TIMEOUT=${arg_TIMEOUT};TAVRIN_SESSION_SCREEN=${arg_SCREEN};TAVRIN_EXIT_RELAY=$<TARGET_FILE:tavrin_exit_relay>")
  # The scripts' python3 is Debian's (see TAVRIN_PYTHON3), whatever shims come first in PATH.
  if(TAVRIN_PYTHON3)
    get_filename_component(python_dir "${TAVRIN_PYTHON3}" DIRECTORY)
    set_property(TEST ${name} PROPERTY ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${python_dir}")
  endif()
endfunction()
