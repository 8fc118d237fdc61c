# The Windows host, included by the top-level CMakeLists.txt once the seam
# and the system are defined. Natively (MSVC or MinGW) or cross-built
# (cmake/mingw-w64.cmake); a cross build's tests run under wine64.

sashirok_sources(win32_src src/platform/win32)
add_library(sashirok_win32 STATIC ${win32_src} ${vt_src})
target_link_libraries(sashirok_win32 PUBLIC sashirok_seam)
# GCC 12 warns falsely of overlapping copies inside std::string (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
  # The libraries both hosts share are defined before this file; the record
  # readers' strings meet the false warning too.
  target_compile_options(sashirok_record PRIVATE -Wno-restrict)
  target_compile_options(sashirok_helpers PRIVATE -Wno-restrict)
endif()

add_executable(sashirok src/main_win32.cpp src/help_and_version.cpp)
target_link_libraries(sashirok PRIVATE sashirok_system sashirok_win32)
target_compile_definitions(sashirok PRIVATE SASHIROK_VERSION="${PROJECT_VERSION}")

# The bundled host tool: its run from the helpers' library, its files and
# arguments from this host; the system's command processor (cmd.exe) takes
# the place of the bundled one.
set(fumenout_dir ${PROJECT_SOURCE_DIR}/tools/fumenout)
add_library(fumenout_host STATIC ${fumenout_dir}/host_files_win32.cpp
                                 ${fumenout_dir}/tool_host_win32.cpp)
target_include_directories(fumenout_host PUBLIC ${fumenout_dir})
target_link_libraries(fumenout_host PUBLIC sashirok_helpers sashirok_win32)
add_executable(fumenout ${fumenout_dir}/fumenout.cpp)
target_link_libraries(fumenout PRIVATE fumenout_host)
target_compile_definitions(fumenout PRIVATE SASHIROK_VERSION="${PROJECT_VERSION}")

# sashirok-env over the Windows host: the settings checker reads with the
# system's own reader over the Windows files; the command line is getopt_long's,
# which MinGW-w64 has too.
set(env_dir ${PROJECT_SOURCE_DIR}/tools/env)
include(${PROJECT_SOURCE_DIR}/cmake/example_records.cmake)
sashirok_example_records(${CMAKE_BINARY_DIR}/env/example_records.cpp)
add_library(sashirok_env_core STATIC ${env_dir}/env_host_win32.cpp ${env_dir}/host_file_win32.cpp
            ${env_dir}/settings_check.cpp ${env_dir}/settings_writer.cpp
            ${env_dir}/world_init_win32.cpp ${CMAKE_BINARY_DIR}/env/example_records.cpp
            ${PROJECT_SOURCE_DIR}/src/platform/posix/command_line.cpp)
target_include_directories(sashirok_env_core PUBLIC ${env_dir})
target_link_libraries(sashirok_env_core PUBLIC sashirok_system sashirok_memory sashirok_win32)
add_executable(sashirok-env ${env_dir}/sashirok_env.cpp)
target_link_libraries(sashirok-env PRIVATE sashirok_env_core)
target_compile_definitions(sashirok-env PRIVATE SASHIROK_VERSION="${PROJECT_VERSION}")

# sashirok-batch over the Windows host: the same pool, worker, ledger,
# options and protocol as on POSIX, with the host files that say _win32. The
# separate programs' way (batch.cpp and what only it uses: the private
# worlds, the runs of sashirok, the companions, the descriptors) is POSIX's
# alone; this build refuses --separate-programs.
set(batch_dir ${PROJECT_SOURCE_DIR}/tools/batch)
file(GLOB batch_win32_src CONFIGURE_DEPENDS ${batch_dir}/*.cpp)
list(FILTER batch_win32_src EXCLUDE REGEX
     "(_test|_posix|_linux|_darwin|/sashirok_batch_win32|/batch|/companions|/descriptors|/private_world|/sashirok_run)\\.cpp$")
add_library(batch_core STATIC ${batch_win32_src}
            ${PROJECT_SOURCE_DIR}/src/platform/posix/command_line.cpp)
target_include_directories(batch_core PUBLIC ${batch_dir})
target_link_libraries(batch_core PUBLIC sashirok_engine sashirok_win32)
add_executable(sashirok-batch ${batch_dir}/sashirok_batch_win32.cpp)
target_link_libraries(sashirok-batch PRIVATE batch_core)
target_compile_definitions(sashirok-batch PRIVATE SASHIROK_VERSION="${PROJECT_VERSION}")

# GoogleTest: the host's package natively; cross-built from its sources (Debian's
# libgtest-dev ships them in /usr/src/googletest), since a package built for
# the build machine cannot link into Windows programs.
if(SASHIROK_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(SASHIROK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
    if(EXISTS ${SASHIROK_GOOGLETEST_SOURCE}/CMakeLists.txt)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
      add_subdirectory(${SASHIROK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    endif()
  else()
    find_package(GTest)
  endif()
  if(NOT TARGET GTest::gtest_main OR NOT TARGET GTest::gmock)
    message(WARNING "GoogleTest and GoogleMock not found: building the programs without the tests.")
    set(SASHIROK_TESTS OFF)
  endif()
endif()

# A test program is one ctest test when cross-built: each of its cases in a
# Wine process of its own would take minutes.
function(sashirok_add_test_program target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
  else()
    include(GoogleTest)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

if(SASHIROK_TESTS)
  enable_testing()
  sashirok_tests(t_seam src/platform)
  sashirok_tests(t_common src/common)
  # Channels over the host's files: the Windows host's test, not the POSIX one.
  list(FILTER t_common EXCLUDE REGEX "_posix_test\\.cpp$")
  sashirok_tests(t_conversion src/conversion)
  sashirok_tests(t_supervision src/supervision)
  sashirok_tests(t_vt src/platform/vt)
  sashirok_tests(t_memory src/platform/memory)
  sashirok_tests(t_win32 src/platform/win32)
  sashirok_tests(t_record src/record)
  sashirok_tests(t_helpers src/helpers)
  sashirok_tests(t_engine src/engine)
  add_executable(sashirok_tests ${t_seam} ${t_common} ${t_conversion} ${t_supervision} ${t_vt}
                                ${t_memory} ${t_win32} ${t_record} ${t_helpers} ${t_engine})
  target_link_libraries(sashirok_tests PRIVATE sashirok_engine sashirok_win32
                                               GTest::gtest_main GTest::gmock)
  # The host tool of the process tests, beside the test program.
  add_executable(argument_probe tests/windows/argument_probe.cpp)
  add_dependencies(sashirok_tests argument_probe)
  sashirok_add_test_program(sashirok_tests)
endif()

# The batch's host-free tests (the protocol, the options, the formats of
# records, the failure report) over the Windows build of the same code; the pool, the walk and the placement under Wine are
# tests/windows/batch_test.sh's, as a user runs them.
if(SASHIROK_TESTS)
  add_executable(batch_tests ${batch_dir}/worker_protocol_test.cpp ${batch_dir}/options_test.cpp
                             ${batch_dir}/record_format_test.cpp
                             ${batch_dir}/failure_report_test.cpp)
  target_link_libraries(batch_tests PRIVATE batch_core GTest::gtest_main)
  # The examples' records, read through Wine's drive of the Unix root.
  target_compile_definitions(batch_tests PRIVATE SASHIROK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  sashirok_add_test_program(batch_tests)
endif()

# The release, as a ZIP and as an installer (cpack makes both), stripped:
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
