# The files made from the release's version, build number and names (the top CMakeLists.txt): the
# program's version numbers for its code (platform/version/version_numbers.h), its version resource
# (app.rc) and its manifest (app.manifest), written into `dir`. The test release makes a second set
# with higher numbers; the product's name is the same for both (platform/version/product_name.h).
function(tavrin_release_files dir version build)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "release version ${version}: not MAJOR.MINOR.PATCH")
  endif()
  set(TAVRIN_VERSION_TEXT "${version}")
  set(TAVRIN_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
  set(TAVRIN_VERSION_DOTS "${version}.0")
  set(TAVRIN_BUILD_NUMBER "${build}")
  set(TAVRIN_APP_ICON "${CMAKE_SOURCE_DIR}/app/res/app.ico")
  if(EXISTS "${TAVRIN_APP_ICON}")
    set(TAVRIN_APP_ICON_EXISTS ON)
  endif()
  configure_file("${CMAKE_SOURCE_DIR}/app/src/platform/version/version_numbers.h.in"
                 "${dir}/platform/version/version_numbers.h" @ONLY)
  configure_file("${CMAKE_SOURCE_DIR}/app/res/app.rc.in" "${dir}/app.rc" @ONLY)
  configure_file("${CMAKE_SOURCE_DIR}/app/res/app.manifest.in" "${dir}/app.manifest" @ONLY)
endfunction()

# The product's name for the code, one for every build.
function(tavrin_product_name_header dir)
  configure_file("${CMAKE_SOURCE_DIR}/app/src/platform/version/product_name.h.in"
                 "${dir}/platform/version/product_name.h" @ONLY)
endfunction()
