# Dear ImGui's core built natively from the same sources and defines as the Windows library, so
# the portable views can run headless in the host tests (under the sanitizers). No backend.
if(NOT WIN32 AND TAVRIN_IMGUI_DIR AND EXISTS "${TAVRIN_IMGUI_DIR}/src/imgui.cpp")
  set(imgui_src "${TAVRIN_IMGUI_DIR}/src")
  add_library(imgui STATIC "${imgui_src}/imgui.cpp" "${imgui_src}/imgui_draw.cpp"
                           "${imgui_src}/imgui_tables.cpp" "${imgui_src}/imgui_widgets.cpp"
                           "${imgui_src}/misc/freetype/imgui_freetype.cpp")
  target_include_directories(imgui SYSTEM PUBLIC "${imgui_src}" "${imgui_src}/misc/freetype")
  # The same settings as the Windows library.
  target_compile_definitions(imgui PUBLIC "${TAVRIN_IMGUI_CONFIG}")
  target_link_libraries(imgui PUBLIC tavrin_imgui_check tavrin_freetype)
  set_target_properties(imgui PROPERTIES CXX_STANDARD 17)
  # Its FreeType glue turns the NaN metrics of a hostile test font into integers: the library's own
  # cast, which our fonts code checks around. The check for such casts is for our code.
  if(TAVRIN_SANITIZE)
    target_compile_options(imgui PRIVATE -fno-sanitize=float-cast-overflow)
  endif()
  set(TAVRIN_HAVE_IMGUI ON)
elseif(NOT WIN32)
  message(FATAL_ERROR "Dear ImGui's sources were not found in ${TAVRIN_DEPS_DIR}: run tools/deps.sh")
endif()
