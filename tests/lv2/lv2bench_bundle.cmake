# Fails unless lilv's own host lv2bench instantiates, runs and frees the bundle's plug-in: a copy
# of the bundle alone on LV2_PATH, run in that folder, where debug.log lands. The folder is removed
# afterwards, whatever the result.
#   cmake -DBUNDLE=<Brisklet.lv2 folder> -DWORK=<fresh folder> [-DPRELOAD=<sanitizer runtimes>]
#         -P lv2bench_bundle.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/lv2)
file(COPY ${BUNDLE} DESTINATION ${WORK}/lv2)
set(environment LV2_PATH=${WORK}/lv2)
if(PRELOAD)
  string(STRIP "${PRELOAD}" PRELOAD)
  list(APPEND environment "LD_PRELOAD=${PRELOAD}" "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} lv2bench -b 512 -n 96000 urn:tolvix:brisklet
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 120)
file(REMOVE_RECURSE ${WORK})
# One line per plug-in run: its time per block, then its URI.
if(NOT result EQUAL 0 OR NOT out MATCHES "[0-9.]+ urn:tolvix:brisklet")
  message(FATAL_ERROR "lv2bench (exit ${result}):\n${out}${err}")
endif()
