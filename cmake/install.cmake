# The installed layout. The programs a user runs go into bin/; the bundled
# command processor and host tool go into libexec/sashirok/, where they shadow
# nothing on PATH (POSIX has a `command` utility of its own). sashirok finds
# its command processor relative to its own executable, so these two paths
# are fixed rather than taken from GNUInstallDirs.
set(SASHIROK_INSTALL_BIN bin)
set(SASHIROK_INSTALL_HELPERS libexec/sashirok)
set(SASHIROK_INSTALL_MAN share/man)
set(SASHIROK_INSTALL_DOC share/doc/sashirok)
set(SASHIROK_INSTALL_COMPLETIONS share/bash-completion/completions)
# Who answers for the programs: the address the project's commits carry. The
# package's Maintainer, the changelog's entries and the copyright file's
# contact.
set(SASHIROK_MAINTAINER "sashirok maintainers <maintainers@users.noreply.c-seed-9d018d74.example>")

install(TARGETS sashirok RUNTIME DESTINATION ${SASHIROK_INSTALL_BIN})
install(TARGETS command fumenout RUNTIME DESTINATION ${SASHIROK_INSTALL_HELPERS})
# Programs that other parts of the tree add when they are there.
foreach(program sashirok-batch sashirok-env)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${SASHIROK_INSTALL_BIN})
  endif()
endforeach()

# The message catalogues, where msgfmt compiled them (po/CMakeLists.txt), in
# share/locale as the programs look for them beside their own directory.
foreach(catalogue ${SASHIROK_CATALOGUES})
  file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${catalogue})
  get_filename_component(directory ${relative} DIRECTORY)
  install(FILES ${catalogue} DESTINATION ${directory})
endforeach()

# The documentation and the example world (its records and an empty KI2
# directory; its settings file is written for the installed tree).
install(FILES README.md DESTINATION ${SASHIROK_INSTALL_DOC})
foreach(doc README.ja.md LICENSE)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${doc})
    install(FILES ${doc} DESTINATION ${SASHIROK_INSTALL_DOC})
  endif()
endforeach()
install(DIRECTORY examples/records DESTINATION ${SASHIROK_INSTALL_DOC}/examples)
install(DIRECTORY DESTINATION ${SASHIROK_INSTALL_DOC}/examples/ki2)

# CHANGELOG.md tells what each version brought, newest first; its newest
# heading has to be this version.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md newest_heading REGEX "^## " LIMIT_COUNT 1)
if(NOT newest_heading MATCHES "^## ${PROJECT_VERSION} - ")
  message(FATAL_ERROR "CHANGELOG.md: the newest entry is '${newest_heading}', not version "
                      "${PROJECT_VERSION}; add an entry `## ${PROJECT_VERSION} - YYYY-MM-DD` at its top.")
endif()

# Beside the README, the changelog and the licence in the forms Debian keeps
# in every package's documentation directory: changelog.gz, Debian's
# changelog form of CHANGELOG.md, compressed as man pages are, and copyright,
# the licence in its machine-readable form.
set(doc_built ${CMAKE_BINARY_DIR}/doc)
set(changelog_built ${doc_built}/changelog)
set(copyright_built ${doc_built}/copyright)
find_program(SASHIROK_GZIP gzip)
set(changelog_commands
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${changelog_built}
            -DPACKAGE=${PROJECT_NAME} -DMAINTAINER=${SASHIROK_MAINTAINER}
            -P ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.cmake)
if(SASHIROK_GZIP)
  list(APPEND changelog_commands COMMAND ${SASHIROK_GZIP} -n -9 -k -f ${changelog_built})
  set(changelog_installed ${changelog_built}.gz)
else()
  set(changelog_installed ${changelog_built})
endif()
add_custom_command(OUTPUT ${changelog_installed}
                   ${changelog_commands}
                   DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.cmake
                   COMMENT "Writing the changelog in Debian's form"
                   VERBATIM)
add_custom_command(OUTPUT ${copyright_built}
                   COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/LICENSE -DOUTPUT=${copyright_built}
                           -DPACKAGE=${PROJECT_NAME} -DCONTACT=${SASHIROK_MAINTAINER}
                           -P ${CMAKE_SOURCE_DIR}/cmake/debian_copyright.cmake
                   DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/debian_copyright.cmake
                   COMMENT "Writing the copyright file"
                   VERBATIM)
add_custom_target(documents ALL DEPENDS ${changelog_installed} ${copyright_built})
install(FILES ${changelog_installed} ${copyright_built} DESTINATION ${SASHIROK_INSTALL_DOC})

# Bash completion for the programs with options, where bash-completion looks
# for a command's completion by its name.
install(FILES completion/sashirok-batch completion/sashirok-env
        DESTINATION ${SASHIROK_INSTALL_COMPLETIONS})

# The example world's settings file (written at install time, by the
# settings writer) names the installed host tool's directory itself where that
# name can stand in a settings file: at most 30 bytes, each component an 8.3
# name of its own (/usr/libexec/sashirok/, as the Debian package installs),
# so that a copy of the world works anywhere. Under any other prefix (a long
# one, one with .local), the world reaches it through a link of its own, bin
# -> PREFIX/libexec/sashirok, named as bin/: a short name that sashirok
# resolves whatever the prefix, and that still leads there from a copy of
# the world (cp -R keeps the link as it is).
if(TARGET sashirok-env AND NOT CMAKE_CROSSCOMPILING)
  install(CODE "
    set(world \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SASHIROK_INSTALL_DOC}/examples\")
    set(helpers \"\${CMAKE_INSTALL_PREFIX}/${SASHIROK_INSTALL_HELPERS}/\")
    string(LENGTH \"\${helpers}\" length)
    file(REMOVE \"\${world}/bin\")
    if(length LESS_EQUAL 30 AND helpers MATCHES \"^(/[A-Za-z0-9_-][A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?)+/\$\")
      set(system_directory \"\${helpers}\")
      message(STATUS \"Writing: \${world}/sashirok.env\")
    else()
      set(system_directory bin/)
      message(STATUS \"Writing: \${world}/sashirok.env and the link \${world}/bin\")
      file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${SASHIROK_INSTALL_HELPERS}\" \"\${world}/bin\" SYMBOLIC)
    endif()
    execute_process(COMMAND \"$<TARGET_FILE:sashirok-env>\" write --force
                            --file \"\${world}/sashirok.env\" \"\${system_directory}\" records/ ki2/
                    OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
    if(NOT EXISTS \"\${world}/sashirok.env\")
      message(FATAL_ERROR \"sashirok-env could not write \${world}/sashirok.env\")
    endif()
  ")
endif()
