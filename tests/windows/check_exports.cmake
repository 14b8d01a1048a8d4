# Fails unless the DLL's export table holds exactly `main` and every imported DLL is a system one.
#   cmake -DOBJDUMP=<i686-w64-mingw32-objdump> -DDLL=<Brisklet.dll> -P check_exports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# The name pointer table: lines "[   0] main" after "[Ordinal/Name Pointer] Table".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "\\][ \t]+[^ \t\n]+" names "${CMAKE_MATCH_1}")
list(TRANSFORM names REPLACE "^\\][ \t]+" "")
if(NOT names STREQUAL "main")
  message(FATAL_ERROR "exports: '${names}', expected 'main' alone")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
foreach(import IN LISTS imports)
  string(TOUPPER "${import}" upper)
  if(NOT upper MATCHES "^(KERNEL32|USER32|GDI32|MSVCRT)\\.DLL$")
    message(FATAL_ERROR "imports ${import}, which is not a system DLL (imports: ${imports})")
  endif()
endforeach()
message(STATUS "exports: ${names}; imports: ${imports}")
