# Renders with the Linux library natively, then compares the DLL's rendering under Wine with it.
#   cmake -DLINUX_HOST= -DLINUX_PLUGIN= -DWINDOWS_HOST= -DWINDOWS_PLUGIN= -DOUT= -DWINE= -P compare_builds.cmake
# WINE runs Windows programs: the build's emulator.
execute_process(COMMAND ${LINUX_HOST} render ${LINUX_PLUGIN} ${OUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the Linux library did not render: ${failed}")
endif()
execute_process(COMMAND ${WINE} ${WINDOWS_HOST} compare Z:${WINDOWS_PLUGIN} Z:${OUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the DLL renders differently")
endif()
