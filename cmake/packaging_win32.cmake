# The Windows release, as a ZIP and as an installer (cpack makes both), stripped:
#   sashirok\  sashirok.exe fumenout.exe sashirok-env.exe sashirok-batch.exe
#              LICENSE.txt README.md README.ja.md
#              example\{sashirok.env,records\,ki2\}
# The ZIP's top folder is sashirok, a name with an 8.3 form as it stands
# (sashirok's working directory needs one in every component, short names
# or not), and the same in every version, so a settings file that names it
# outlives an upgrade; the version is in the ZIP's own name. The example's
# settings name the programs one directory up, ..\ (Shift-JIS, CR LF), so
# it works wherever the folder is unpacked or installed.
install(TARGETS sashirok fumenout sashirok-env sashirok-batch RUNTIME DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/README.ja.md)
  install(FILES README.ja.md DESTINATION .)
endif()
install(FILES examples/windows/sashirok.env DESTINATION example)
install(DIRECTORY examples/records DESTINATION example)
install(DIRECTORY DESTINATION example/ki2)

set(CPACK_PACKAGE_NAME sashirok)
set(CPACK_PACKAGE_VENDOR "The sashirok authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns one shogi game record into a KI2 text record")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The installer wants makensis (Debian: nsis); without it the ZIP alone.
find_program(SASHIROK_MAKENSIS makensis)
if(SASHIROK_MAKENSIS)
  set(CPACK_GENERATOR ZIP NSIS)
else()
  message(STATUS "makensis not found: cpack makes the ZIP only, no installer (Debian: nsis)")
  set(CPACK_GENERATOR ZIP)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/nsis/package_names.cmake)
# The installer: per user, no administrator (cmake/nsis/NSIS.template.in).
set(CPACK_NSIS_PACKAGE_NAME sashirok)
set(CPACK_NSIS_DISPLAY_NAME "sashirok ${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sashirok)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY sashirok)
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
include(CPack)
