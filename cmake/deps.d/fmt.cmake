# {fmt}: for Windows the library tools/deps.d/fmt.sh compiled, natively Debian's libfmt.
if(WIN32)
  if(NOT EXISTS "${TAVRIN_FMT_DIR}/lib/libfmt.a")
    message(FATAL_ERROR "libfmt.a is missing from ${TAVRIN_DEPS_DIR}: run tools/deps.sh")
  endif()
  add_library(tavrin_fmt STATIC IMPORTED)
  set_target_properties(tavrin_fmt PROPERTIES IMPORTED_LOCATION "${TAVRIN_FMT_DIR}/lib/libfmt.a")
  target_include_directories(tavrin_fmt SYSTEM INTERFACE "${TAVRIN_FMT_DIR}/include")
else()
  find_library(TAVRIN_FMT_LIB fmt)
  if(NOT TAVRIN_FMT_LIB)
    message(FATAL_ERROR "libfmt-dev is missing: run tools/deps.sh")
  endif()
  add_library(tavrin_fmt INTERFACE)
  target_link_libraries(tavrin_fmt INTERFACE "${TAVRIN_FMT_LIB}")
endif()
# Without optimisation {fmt}'s header switches GCC to -Og for its own functions (push_options) and
# back at its end; from a precompiled header the way back is lost and the rest of every file would be
# compiled at -Og (stb's SSE shifts then fail to build): a debug build keeps its -O0.
# (An option: CMake drops function-like definitions.)
target_compile_options(tavrin_fmt INTERFACE "$<$<CONFIG:Debug>:-DFMT_GCC_PRAGMA(arg)=>")
target_link_libraries(tavrin_sysdeps INTERFACE tavrin_fmt)
