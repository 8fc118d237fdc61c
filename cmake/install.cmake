# The installed layout. The programs a user runs go into bin/; the bundled
# command processor and host tool go into libexec/sashirok/, where they shadow
# nothing on PATH (POSIX has a `command` utility of its own). sashirok finds
# its command processor relative to its own executable, so these two paths
# are fixed rather than taken from GNUInstallDirs.
set(SASHIROK_INSTALL_BIN bin)
set(SASHIROK_INSTALL_HELPERS libexec/sashirok)
set(SASHIROK_INSTALL_MAN share/man)
set(SASHIROK_INSTALL_DOC share/doc/sashirok)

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

# The example world reaches the installed host tool through a link of its
# own, bin -> PREFIX/libexec/sashirok, which its settings file names as bin/
# (written at install time, by the settings writer): a short relative name
# that sashirok resolves whatever the prefix (however long, and with
# components such as .local that have no 8.3 form), and that still leads
# there from a copy of the world (cp -R keeps the link as it is).
if(TARGET sashirok-env AND NOT CMAKE_CROSSCOMPILING)
  install(CODE "
    set(world \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SASHIROK_INSTALL_DOC}/examples\")
    message(STATUS \"Writing: \${world}/sashirok.env and the link \${world}/bin\")
    file(REMOVE \"\${world}/bin\")
    file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${SASHIROK_INSTALL_HELPERS}\" \"\${world}/bin\" SYMBOLIC)
    execute_process(COMMAND \"$<TARGET_FILE:sashirok-env>\" write --force
                            --file \"\${world}/sashirok.env\" bin/ records/ ki2/
                    OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
    if(NOT EXISTS \"\${world}/sashirok.env\")
      message(FATAL_ERROR \"sashirok-env could not write \${world}/sashirok.env\")
    endif()
  ")
endif()
