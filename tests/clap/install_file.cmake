# Fails unless cmake --install puts Brisklet.clap into PREFIX/lib/clap/, exporting clap_entry alone.
#   cmake -DBUILD=<build folder> -DPREFIX=<fresh folder> -P install_file.cmake
# The folder is removed afterwards, whatever the result.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
set(file ${PREFIX}/lib/clap/Brisklet.clap)
set(exports "")
if(EXISTS ${file})
  execute_process(COMMAND nm -D --defined-only ${file} OUTPUT_VARIABLE exports)
  string(REGEX REPLACE "[0-9a-f]+ [A-Za-z] " "" exports "${exports}")
  string(STRIP "${exports}" exports)
endif()
file(REMOVE_RECURSE ${PREFIX})
if(NOT result EQUAL 0 OR NOT exports STREQUAL "clap_entry")
  message(FATAL_ERROR "cmake --install (exit ${result}) ${err}\nlib/clap/Brisklet.clap exports: '${exports}'")
endif()
