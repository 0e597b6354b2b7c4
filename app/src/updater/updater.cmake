# The updater's libraries reach every user of the application library (the self-test signs and zips too).
target_link_libraries(tavrin_app PUBLIC tavrin_updater_libs)
