# Fails unless the library's dynamic symbol table defines exactly the catalogue's seven functions.
# Run as: cmake -DLIBRARY=<file> -DNM=<nm> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE symbols_text RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols_text}")
set(exported "")
foreach(line ${lines})
  string(REGEX MATCH "^[^ ]+" symbol "${line}")
  list(APPEND exported ${symbol})
endforeach()
list(SORT exported)
set(expected CreateDefaultStringForCommand GetCommandList GetCommandNumber GetDescriptionError
  GetIndexOfCommand GetTimeOutForCommand GetTypeOfCommand)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported symbols: ${exported}\nexpected: ${expected}")
endif()
