# The recorder's desktop duplication.
if(WIN32)
  target_link_libraries(tavrin_app PUBLIC d3d11 dxgi)
endif()
