# A simulated broker library exports its factory and nothing else, like a
# vendor's: run as cmake -DLIBRARY=<file> -P CheckLibraryExports.cmake.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  list(APPEND names ${name})
endforeach()
if(NOT names STREQUAL "CreateFtdcTraderApi")
  message(FATAL_ERROR "${LIBRARY} exports more than the factory: ${names}")
endif()
message(STATUS "${LIBRARY}: exports ${names}")
