# cmake -DLIBRARY=<file> -P CheckBrokerExports.cmake: fails unless the
# library's dynamic symbol table defines exactly one symbol,
# CreateFtdcTraderApi. Two vendor libraries in one process must not bind each
# other's code, so nothing else may be visible.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
if(NOT names STREQUAL "CreateFtdcTraderApi")
  message(FATAL_ERROR "${LIBRARY} exports: ${names}")
endif()
message(STATUS "${LIBRARY}: only CreateFtdcTraderApi")
