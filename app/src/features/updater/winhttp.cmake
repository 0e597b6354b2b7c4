# The update check's system libraries: its HTTP client, and the version resource of the staged program.
if(WIN32)
  target_link_libraries(tavrin_app PUBLIC winhttp version)
endif()
