# `brisklet editor --png` draws exactly the README's pictures of the panel: docs/panel.png at 1x,
# docs/panel@2x.png with --scale 2.
#   cmake -DBRISKLET=<brisklet> -DPLUGIN=<Brisklet.so> -DDOCS=<docs> -DOUT=<scratch folder> -P check_panels.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(picture "panel.png|1" "panel@2x.png|2")
  string(REPLACE "|" ";" picture "${picture}")
  list(GET picture 0 name)
  list(GET picture 1 scale)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=BRISKLET_SCALE
                          ${BRISKLET} editor --plugin ${PLUGIN} --scale ${scale} --png ${OUT}/${name}
                  OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "brisklet editor --scale ${scale} failed: ${result}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${DOCS}/${name} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "docs/${name} differs from the editor at ${scale}x; run brisklet editor --scale ${scale} --png docs/${name}")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
message(STATUS "docs/panel.png and docs/panel@2x.png: as the editor draws them")
