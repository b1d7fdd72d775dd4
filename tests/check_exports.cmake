# Compares the functions a shared library exports with a list of names.
# Usage: cmake -DLIBRARY=... -DEXPECTED=... -DNM=... -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(actual "")
foreach(line IN LISTS lines)
  # "address type name"; only code and data symbols count.
  if(line MATCHES "^[0-9a-fA-F]+ [TtDdBbRrVvWwi] ([^ ]+)$")
    list(APPEND actual "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT actual)
file(STRINGS ${EXPECTED} expected)
list(SORT expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "exported names differ\n  expected: ${expected}\n  actual:   ${actual}")
endif()
