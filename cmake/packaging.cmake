# Packages: `cpack -G DEB` in a build tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr gives sashirok_VERSION_ARCH.deb; `cpack
# --config CPackSourceConfig.cmake` gives the source archive.
set(CPACK_PACKAGE_NAME sashirok)
set(CPACK_PACKAGE_VENDOR "The sashirok authors")
set(CPACK_PACKAGE_CONTACT "${SASHIROK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns one shogi game record into a KI2 text record")
# The extended description as the control file shows it: lines of fewer than
# 80 columns, each kept as written.
set(CPACK_PACKAGE_DESCRIPTION [=[
sashirok reads the directories of its settings file, asks for a record
name, has the bundled host tool fumenout write a listing of a KIF, KIFU or
CSA game record, and writes the KI2 record, in Shift-JIS, as the old DOS
program did. sashirok-batch converts many records with any names;
sashirok-env writes and checks the settings file.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
# The Debian package installs under /usr (CPack's default for it); the manual
# pages name the installed paths, so they are made for that prefix.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "For the Debian package, configure with -DCMAKE_INSTALL_PREFIX=/usr, so that "
                 "the manual pages name the paths it installs.")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A converter of text records, not a game.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_SOURCE_GENERATOR TGZ)
# The archive's name is also its top directory, and sashirok's working
# directory needs an 8.3 form in every component (two dots have none), so the
# version's dots become underscores: the example converts in place.
string(REPLACE "." "_" version_without_dots ${PROJECT_VERSION})
set(CPACK_SOURCE_PACKAGE_FILE_NAME sashirok-${version_without_dots})
set(CPACK_SOURCE_IGNORE_FILES
    "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/\\\\.cache/" "/compile_commands\\\\.json$"
    "/examples/ki2/[^.]" "/examples/records/[^/]*\\\\.TXT$")
include(CPack)
