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

# Seconds the longer tests take on eight busy cores. ctest starts the costliest first; a fresh build
# has no timings of an earlier run, and in the order of definition the longest started last and
# made the run about half a minute longer. Once a run has timed them, ctest uses its own figures.
set(TAVRIN_WINE_TEST_COSTS
  e2e_hostile_fonts=120 e2e_costly_fonts=130
  app_features_shell=99 e2e_update_start=97 e2e_preview_delete=90 app_features_capture=78 e2e_test_capture=73
  e2e_snapshot=66 e2e_settings_page=66 e2e_damaged_settings=65 e2e_update_check=60 e2e_record_screen=54
  e2e_engine_problems=49 app_platform_sys=48 recording_ffprobe=48 e2e_view_forward=47 e2e_update_refusals=47
  e2e_history_window=46 e2e_update_install=43 e2e_views_fit=43 core_pasteboard_win=41 e2e_update_https=38
  core_history=38 core_pasteboard=37 e2e_shell_close=37 e2e_screenshot=36 e2e_hidden_errors=35 e2e_sign_in=34
  core_base=33 e2e_paste=32 e2e_preview=30)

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
  list(FILTER TAVRIN_WINE_TEST_COSTS INCLUDE REGEX "^${name}=")
  if(TAVRIN_WINE_TEST_COSTS)
    string(REPLACE "${name}=" "" cost "${TAVRIN_WINE_TEST_COSTS}")
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
  # The scripts' python3 is Debian's (see TAVRIN_PYTHON3), whatever shims come first in PATH.
  if(TAVRIN_PYTHON3)
    get_filename_component(python_dir "${TAVRIN_PYTHON3}" DIRECTORY)
    set_property(TEST ${name} PROPERTY ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${python_dir}")
  endif()
endfunction()
