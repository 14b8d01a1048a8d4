# Fails unless lv2_validate accepts every Turtle file of the bundle without an error or a warning.
#   cmake -DBUNDLE=<Brisklet.lv2 folder> -P validate_bundle.cmake
file(GLOB turtle ${BUNDLE}/*.ttl)
if(NOT turtle)
  message(FATAL_ERROR "no Turtle files in ${BUNDLE}")
endif()
execute_process(COMMAND lv2_validate ${turtle} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "[^\n]*([Ee]rror|[Ww]arning)[^\n]*" complaints "${out}${err}")
list(FILTER complaints EXCLUDE REGEX "Found 0 errors")
if(NOT result EQUAL 0 OR complaints)
  message(FATAL_ERROR "lv2_validate (exit ${result}):\n${out}${err}")
endif()
message(STATUS "lv2_validate: ${out}")
