# Turns the app icon's PNG files into a C++ source of byte arrays.
#   cmake -DPNG_DIR=... -DOUT=... -DSIZES="16;20;..." -P embed_icon_pngs.cmake
if(NOT PNG_DIR OR NOT OUT OR NOT SIZES)
  message(FATAL_ERROR "PNG_DIR, OUT and SIZES are required")
endif()

# CMake regular expressions have no {n}: spell out 24 bytes per source row.
string(REPEAT "0x..," 24 row_pattern)
set(row_pattern "(${row_pattern})")

set(arrays "")
set(rows "")
foreach(size IN LISTS SIZES)
  set(file "${PNG_DIR}/app-icon-${size}.png")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing")
  endif()
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "${row_pattern}" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char kPng${size}[] = {\n    ${bytes}\n};\n")
  string(APPEND rows "    {${size}, {kPng${size}, sizeof kPng${size}}},\n")
endforeach()

file(WRITE "${OUT}.tmp"
"// Generated at build time from app/src/platform/icon_art/png by app/gen/embed_icon_pngs.cmake. Do not edit.
#include \"platform/icon_art/app_icon_pictures.hpp\"

namespace tavrin {

namespace {

${arrays}
const AppIconPicture kPictures[] = {
${rows}};

}  // namespace

std::span<const AppIconPicture> app_icon_pictures() { return kPictures; }

}  // namespace tavrin
")
file(RENAME "${OUT}.tmp" "${OUT}")
