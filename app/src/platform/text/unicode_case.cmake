# Case-mapping and folding tables for search and key captions, generated at build time from Debian's
# unicode-data package. Include after the tavrin_app target exists:
#   include(${CMAKE_CURRENT_SOURCE_DIR}/src/platform/text/unicode_case.cmake)
set(TAVRIN_UNICODE_DIR "/usr/share/unicode" CACHE PATH "Folder with UnicodeData.txt, SpecialCasing.txt and CaseFolding.txt")

find_program(TAVRIN_AWK NAMES awk mawk gawk REQUIRED)
foreach(_ucd_file UnicodeData.txt SpecialCasing.txt CaseFolding.txt)
  if(NOT EXISTS "${TAVRIN_UNICODE_DIR}/${_ucd_file}")
    message(FATAL_ERROR "${TAVRIN_UNICODE_DIR}/${_ucd_file} is missing: install the unicode-data package")
  endif()
endforeach()

set(_ucd_script "${CMAKE_CURRENT_LIST_DIR}/../../../gen/unicode_case.awk")
get_filename_component(_ucd_script "${_ucd_script}" ABSOLUTE)
set(_ucd_out "${CMAKE_CURRENT_BINARY_DIR}/generated/unicode_case_tables.cpp")

add_custom_command(
  OUTPUT "${_ucd_out}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND "${TAVRIN_AWK}" -v "out=${_ucd_out}.tmp" -f "${_ucd_script}"
          "${TAVRIN_UNICODE_DIR}/SpecialCasing.txt" "${TAVRIN_UNICODE_DIR}/CaseFolding.txt"
          "${TAVRIN_UNICODE_DIR}/UnicodeData.txt"
  COMMAND ${CMAKE_COMMAND} -E rename "${_ucd_out}.tmp" "${_ucd_out}"
  DEPENDS "${_ucd_script}" "${TAVRIN_UNICODE_DIR}/SpecialCasing.txt" "${TAVRIN_UNICODE_DIR}/CaseFolding.txt"
          "${TAVRIN_UNICODE_DIR}/UnicodeData.txt"
  COMMENT "Generating Unicode case tables"
  VERBATIM)

target_sources(tavrin_app PRIVATE "${_ucd_out}")
