# The publisher's words in a text: kettochi_fill(IN OUT [CRLF]) writes IN to
# OUT with @VARIABLE@ replaced, keeping each line that begins "[homepage] "
# only where KETTOCHI_HOMEPAGE is set and each that begins "[no homepage] "
# only where it is empty, without that mark. Included by CMakeLists.txt
# (README.txt in the zip, the manual pages, the copyright file), and run as
# a script for RELEASE.txt:
#
#   cmake -DIN=... -DOUT=... -DKETTOCHI_HOMEPAGE=... [-DVARIABLE=...] -P cmake/fill.cmake
function(kettochi_fill in out)
  file(READ ${in} text)
  if(KETTOCHI_HOMEPAGE STREQUAL "")
    set(drop "[homepage] ")
    set(keep "[no homepage] ")
  else()
    set(drop "[no homepage] ")
    set(keep "[homepage] ")
  endif()
  string(REPLACE "[" "[[]" drop_re "${drop}")
  string(REGEX REPLACE "(^|\n)${drop_re}[^\n]*" "" text "${text}")
  string(REPLACE "\n${keep}" "\n" text "${text}")
  if(text MATCHES "^\\[(no )?homepage\\] ")
    message(FATAL_ERROR "${in}: its first line is marked; begin it with an unmarked one")
  endif()
  if(ARGV2 STREQUAL "CRLF")
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY NEWLINE_STYLE CRLF)
  else()
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  kettochi_fill(${IN} ${OUT})
endif()
