# A simulated broker library exports its factory and, beside it, only its
# front's query spacing for the client's query schedule (which does without
# it, as with a vendor's library): run as
# cmake -DLIBRARY=<file> -P CheckLibraryExports.cmake.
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
list(SORT names)
if(NOT names STREQUAL "CreateFtdcTraderApi;FrontQueryIntervalMs")
  message(FATAL_ERROR "${LIBRARY} exports more or less than the factory and the query spacing: ${names}")
endif()
message(STATUS "${LIBRARY}: exports ${names}")
