# The example records a new world gets, built into sashirok-env from
# examples/records (a world can be made where no documentation is
# installed): OUTPUT is made again whenever one of them changes. Both hosts'
# builds call it.
function(sashirok_example_records output)
  file(GLOB example_records CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/records/*)
  list(SORT example_records)
  set(SASHIROK_EXAMPLE_RECORDS "")
  foreach(record ${example_records})
    get_filename_component(name ${record} NAME)
    file(READ ${record} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR length "${hex_length} / 2")
    string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
    string(APPEND SASHIROK_EXAMPLE_RECORDS
           "      {\"${name}\", std::string_view(\"${escaped}\", ${length})},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${record})
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/tools/env/example_records.cpp.in ${output} @ONLY)
endfunction()
