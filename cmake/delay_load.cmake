# Delay-loaded DLLs: the program binds them on the first call of one of their functions rather than
# at process start. Under Wine each DLL costs its load and initialisation before main; the ones
# only the GUI (OpenGL, DWM), captures (Direct3D, DXGI, Media Foundation, sounds) and updates
# (WinHTTP, file versions) need then no longer delay the "started" line.
#   tavrin_delay_load(TARGET lib...)   after the target's other libraries are linked
function(tavrin_delay_load target)
  if(NOT WIN32)
    return()
  endif()
  find_program(TAVRIN_MINGW_NM NAMES x86_64-w64-mingw32-nm REQUIRED)
  find_program(TAVRIN_MINGW_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
  set(libs)
  foreach(lib IN LISTS ARGN)
    find_library(TAVRIN_IMPLIB_${lib} NAMES ${lib} REQUIRED)
    set(out "${CMAKE_BINARY_DIR}/delay-load/lib${lib}_delay.a")
    add_custom_command(OUTPUT "${out}"
                       COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/delay-load"
                       COMMAND bash "${CMAKE_SOURCE_DIR}/cmake/make_delay_lib.sh" "${TAVRIN_MINGW_NM}"
                               "${TAVRIN_MINGW_DLLTOOL}" "${TAVRIN_IMPLIB_${lib}}" "${out}"
                       DEPENDS "${CMAKE_SOURCE_DIR}/cmake/make_delay_lib.sh" "${TAVRIN_IMPLIB_${lib}}" VERBATIM)
    list(APPEND libs "${out}")
  endforeach()
  add_custom_target(${target}_delay_libs DEPENDS ${libs})
  add_dependencies(${target} ${target}_delay_libs)
  # Linked right after the program's own libraries, so they bind every call before the plain
  # import libraries that come with those libraries' link interfaces.
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()
