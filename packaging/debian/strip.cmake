# Run by CPack once it has put the package's files together, before it packs them: strips every
# ELF file as Debian's dh_strip does, of its symbols and also of the compiler's notes (.comment,
# .note), which no one needs to run it; shared objects keep only what the dynamic linker needs.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND file -b "${file}" OUTPUT_VARIABLE kind)
  set(unneeded "")
  if(kind MATCHES "shared object" AND NOT kind MATCHES "pie executable")
    set(unneeded --strip-unneeded)
  endif()
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${unneeded} "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
