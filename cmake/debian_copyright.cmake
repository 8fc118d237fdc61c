# Writes the licence in Debian's machine-readable copyright form, for the
# package's usr/share/doc/sashirok/copyright:
#
#   cmake -DINPUT=LICENSE -DOUTPUT=copyright -DPACKAGE=sashirok
#         -DCONTACT="Name <address>" -P debian_copyright.cmake
#
# LICENSE is the MIT licence (Debian's short name for this text is Expat):
# a title line, the copyright lines, then the licence's own text, which is
# carried over whole, its empty lines as Debian's " .".
cmake_policy(VERSION 3.25)
foreach(variable INPUT OUTPUT PACKAGE CONTACT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "debian_copyright.cmake: ${variable} is not set")
  endif()
endforeach()

file(READ ${INPUT} content)
if(NOT content MATCHES "^MIT License\n")
  message(FATAL_ERROR "${INPUT}: not the MIT licence; say its Debian name here")
endif()
string(REPLACE "\\" "@backslash@" content "${content}")
string(REPLACE ";" "@semicolon@" content "${content}")
string(REPLACE "[" "@open@" content "${content}")
string(REPLACE "]" "@close@" content "${content}")
string(REGEX REPLACE "\n+$" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
list(REMOVE_AT lines 0)

set(holders "")
set(licence "")
foreach(line IN LISTS lines)
  if(licence STREQUAL "" AND line MATCHES "^Copyright \\(c\\) (.+)$")
    list(APPEND holders "${CMAKE_MATCH_1}")
  elseif(licence STREQUAL "" AND line STREQUAL "")
    continue()
  elseif(line STREQUAL "")
    string(APPEND licence " .\n")
  else()
    string(APPEND licence " ${line}\n")
  endif()
endforeach()
if(NOT holders OR licence STREQUAL "")
  message(FATAL_ERROR "${INPUT}: no copyright line or no licence text")
endif()
list(JOIN holders "\n           " holders)

set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PACKAGE}
Upstream-Contact: ${CONTACT}

Files: *
Copyright: ${holders}
License: Expat

License: Expat
${licence}")
string(REPLACE "@backslash@" "\\" text "${text}")
string(REPLACE "@semicolon@" ";" text "${text}")
string(REPLACE "@open@" "[" text "${text}")
string(REPLACE "@close@" "]" text "${text}")
file(WRITE ${OUTPUT} "${text}")
