# The app icon's ten PNG pictures, embedded as byte arrays generated into the build tree.
set(_icon_sizes 16 20 24 32 40 48 64 96 128 256)
set(_icon_dir "${CMAKE_CURRENT_LIST_DIR}/png")
set(_icon_script "${CMAKE_CURRENT_LIST_DIR}/../../../gen/embed_icon_pngs.cmake")
get_filename_component(_icon_script "${_icon_script}" ABSOLUTE)
set(_icon_out "${CMAKE_CURRENT_BINARY_DIR}/generated/app_icon_pictures.cpp")
set(_icon_pngs)
foreach(_size IN LISTS _icon_sizes)
  list(APPEND _icon_pngs "${_icon_dir}/app-icon-${_size}.png")
endforeach()

add_custom_command(
  OUTPUT "${_icon_out}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND ${CMAKE_COMMAND} "-DPNG_DIR=${_icon_dir}" "-DOUT=${_icon_out}" "-DSIZES=${_icon_sizes}"
          -P "${_icon_script}"
  DEPENDS "${_icon_script}" ${_icon_pngs}
  COMMENT "Embedding the app icon pictures"
  VERBATIM)

target_sources(tavrin_app PRIVATE "${_icon_out}")
