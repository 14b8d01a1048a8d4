# Fails unless cmake --install puts the bundle's libraries and Turtle files into PREFIX/lib/lv2/.
#   cmake -DBUILD=<build folder> -DPREFIX=<fresh folder> -P install_bundle.cmake
# The folder is removed afterwards, whatever the result.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
set(missing "")
foreach(name Brisklet.so Brisklet_dsp.so manifest.ttl Brisklet.ttl presets.ttl)
  if(NOT EXISTS ${PREFIX}/lib/lv2/Brisklet.lv2/${name})
    list(APPEND missing ${name})
  endif()
endforeach()
file(GLOB strays ${PREFIX}/lib/lv2/Brisklet.lv2/*.ini)
file(REMOVE_RECURSE ${PREFIX})
if(NOT result EQUAL 0 OR missing OR strays)
  message(FATAL_ERROR "cmake --install (exit ${result}) ${err}\nmissing in lib/lv2/Brisklet.lv2: ${missing}\nstray: ${strays}")
endif()
