# Compares the functions a shared library exports with a list of names.
# Usage: cmake -DLIBRARY=... -DEXPECTED=... [-DNM=...] [-DOBJDUMP=...] -P check_exports.cmake
# An ELF library is read with `nm -D`; a Windows DLL with `objdump -p`, whose
# export name table lists the names a host passes to GetProcAddress.
set(actual "")
if(LIBRARY MATCHES "\\.[dD][lL][lL]$")
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      # Names are listed as stored: a stdcall or decorated export would show
      # its @n suffix or leading underscore here and fail the comparison.
      string(STRIP "${CMAKE_MATCH_1}" name)
      list(APPEND actual "${name}")
    elseif(in_table)
      set(in_table FALSE)
    endif()
  endforeach()
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # "address type name"; only code and data symbols count.
    if(line MATCHES "^[0-9a-fA-F]+ [TtDdBbRrVvWwi] ([^ ]+)$")
      list(APPEND actual "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
list(SORT actual)
file(STRINGS ${EXPECTED} expected)
list(SORT expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "exported names differ\n  expected: ${expected}\n  actual:   ${actual}")
endif()
