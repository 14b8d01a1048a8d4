# Fails unless cmake --install puts the bundle into PREFIX/lib/vst3/Brisklet.vst3 with its module and
# nothing else (no settings file an instance wrote).
#   cmake -DBUILD=<build folder> -DPREFIX=<fresh folder> -P install_bundle.cmake
# The folder is removed afterwards, whatever the result.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
file(GLOB_RECURSE installed RELATIVE ${PREFIX}/lib/vst3 ${PREFIX}/lib/vst3/*)
file(REMOVE_RECURSE ${PREFIX})
if(NOT result EQUAL 0 OR NOT installed STREQUAL "Brisklet.vst3/Contents/x86_64-linux/Brisklet.so")
  message(FATAL_ERROR "cmake --install (exit ${result}) ${err}\nin lib/vst3: ${installed}")
endif()
