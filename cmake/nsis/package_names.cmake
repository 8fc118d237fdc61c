# Read by cpack for each generator: the ZIP's top folder is sashirok, its own
# name carries the version; the installer is named for what it is.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME sashirok-${CPACK_PACKAGE_VERSION}-win64-setup)
else()
  set(CPACK_PACKAGE_FILE_NAME sashirok-${CPACK_PACKAGE_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /sashirok)
endif()
