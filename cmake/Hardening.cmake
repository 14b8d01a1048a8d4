# Debian's hardening flags for everything built for Linux, as dpkg-buildflags gives them with every
# hardening feature on: the stack protector, _FORTIFY_SOURCE, format checks, read-only relocations
# and immediate binding (position-independent code is on already). Only the hardening: the build
# type sets optimisation and debugging information, and file paths stay as they are, so that a
# debugger finds the sources of a build tree.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()
function(brisklet_buildflags area out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${area}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9s]?|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()
brisklet_buildflags(CPPFLAGS preprocessor_flags)
brisklet_buildflags(CXXFLAGS compile_flags)
brisklet_buildflags(LDFLAGS link_flags)
add_compile_options(${preprocessor_flags} ${compile_flags})
add_link_options(${link_flags})

# The engine's code (the voices, the echo and chorus, the dormant path) is built without the stack
# protector: it checks a guard word on the way out of every function with an array on its stack,
# and the engine calls such functions per sub-block for every instance. Measured with
# build/bench/brisklet_engine_bench against a build without any hardening, best of five
# alternating rounds: with the protector in the engine, sixteen dormant instances took 6 % longer,
# sixteen of which three play 1.6 %, eight voices 1.2 %; without it there, 0 to 0.6 % (brisklet
# bench: no difference). The engine reads no file and no text from the host; the framework, which
# does, keeps the protector.
set(BRISKLET_AUDIO_PATH_UNHARDENED -fno-stack-protector)
