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
