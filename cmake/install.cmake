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

# The example world's settings file names the installed host tool, so it is
# written at install time, by the settings writer, for the prefix installed
# to. A prefix too long for the 30-byte value field gets the path relative to
# the installed example instead, which works where the example lies.
if(TARGET sashirok-env AND NOT CMAKE_CROSSCOMPILING)
  install(CODE "
    set(world \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SASHIROK_INSTALL_DOC}/examples\")
    set(helpers \"\${CMAKE_INSTALL_PREFIX}/${SASHIROK_INSTALL_HELPERS}/\")
    string(LENGTH \"\${helpers}\" length)
    if(length GREATER 30)
      set(helpers \"../../../../${SASHIROK_INSTALL_HELPERS}/\")
      message(WARNING \"The install prefix is too long for a settings value; the example's \"
                      \"settings file names the host tool relative to the example.\")
    endif()
    message(STATUS \"Writing: \${world}/sashirok.env\")
    execute_process(COMMAND \"$<TARGET_FILE:sashirok-env>\" write --force
                            --file \"\${world}/sashirok.env\" \"\${helpers}\" records/ ki2/
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT EXISTS \"\${world}/sashirok.env\")
      message(FATAL_ERROR \"sashirok-env could not write \${world}/sashirok.env\")
    endif()
  ")
endif()
