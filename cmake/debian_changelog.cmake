# Writes CHANGELOG.md in Debian's changelog form, for the package's
# usr/share/doc/sashirok/changelog.gz:
#
#   cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=sashirok
#         -DMAINTAINER="Name <address>" -P debian_changelog.cmake
#
# CHANGELOG.md has a version heading `## VERSION - YYYY-MM-DD` for each
# version, newest first, with its items (`- `, continued by two blanks) and
# any plain paragraphs below it; what stands before the first heading is the
# file's own introduction and is left out. Each version becomes one entry
# dated that day at midnight UTC, so the same file gives the same bytes.
cmake_policy(VERSION 3.25)
foreach(variable INPUT OUTPUT PACKAGE MAINTAINER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "debian_changelog.cmake: ${variable} is not set")
  endif()
endforeach()

# The day of the week, by Sakamoto's method (0 is Sunday).
function(weekday_name year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${weekday} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# One list item a line; the characters a CMake list gives a meaning of its
# own stand in for themselves until the line is written.
file(READ ${INPUT} content)
string(REPLACE "\\" "@backslash@" content "${content}")
string(REPLACE ";" "@semicolon@" content "${content}")
string(REPLACE "[" "@open@" content "${content}")
string(REPLACE "]" "@close@" content "${content}")
string(REGEX REPLACE "\n$" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
set(text "")
set(entry_open FALSE)
set(trailer "")
set(pending_blank FALSE)
set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## ")
    if(NOT line MATCHES "^## ([0-9]+(\\.[0-9]+)*) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
      message(FATAL_ERROR "${INPUT}:${line_number}: a version heading is `## VERSION - YYYY-MM-DD`")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    # Plain numbers for the weekday's sums, without the date's zeros.
    math(EXPR month "${CMAKE_MATCH_4} + 0")
    math(EXPR day "${CMAKE_MATCH_5} + 0")
    if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
      message(FATAL_ERROR "${INPUT}:${line_number}: no such date")
    endif()
    weekday_name(${year} ${month} ${day} weekday)
    math(EXPR month_index "${month} - 1")
    list(GET month_names ${month_index} month_name)
    string(APPEND text "${trailer}")
    string(APPEND text "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${weekday}, ${CMAKE_MATCH_5} ${month_name} ${year} 00:00:00 +0000\n\n")
    set(entry_open TRUE)
    set(pending_blank FALSE)
    continue()
  endif()
  if(NOT entry_open)
    continue()
  endif()
  if(line MATCHES "^#")
    message(FATAL_ERROR "${INPUT}:${line_number}: only version headings (`## `) are known here")
  endif()
  if(line STREQUAL "")
    set(pending_blank TRUE)
    continue()
  endif()
  if(pending_blank AND NOT text MATCHES "\n\n$")
    string(APPEND text "\n")
  endif()
  set(pending_blank FALSE)
  # Items become Debian's `  * `, their continuations and sub-items move
  # along with them; a plain paragraph is indented as the entry's text.
  if(line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  else()
    string(APPEND text "  ${line}\n")
  endif()
endforeach()
if(NOT entry_open)
  message(FATAL_ERROR "${INPUT}: no version heading")
endif()
string(APPEND text "${trailer}")
# Debian's form ends with the last trailer's own line end.
string(REGEX REPLACE "\n\n$" "\n" text "${text}")
string(REPLACE "@backslash@" "\\" text "${text}")
string(REPLACE "@semicolon@" ";" text "${text}")
string(REPLACE "@open@" "[" text "${text}")
string(REPLACE "@close@" "]" text "${text}")
file(WRITE ${OUTPUT} "${text}")
