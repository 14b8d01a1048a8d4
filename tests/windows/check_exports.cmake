# Fails unless the DLL is of the file format FORMAT (pei-i386, pei-x86-64), its export table
# holds exactly the names EXPORTS lists, in the table's (alphabetical) order, and every imported
# DLL is a system one.
#   cmake -DOBJDUMP=<objdump> -DDLL=<Brisklet.dll> -DFORMAT=pei-x86-64 "-DEXPORTS=VSTPluginMain;main"
#         -P check_exports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# The DLL is of this build's kind.
if(NOT dump MATCHES "file format ${FORMAT}\n")
  string(REGEX MATCH "file format [^\n]*" format "${dump}")
  message(FATAL_ERROR "${format}, expected ${FORMAT}")
endif()

# The name pointer table: lines "[   0] main" after "[Ordinal/Name Pointer] Table".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "\\][ \t]+[^ \t\n]+" names "${CMAKE_MATCH_1}")
list(TRANSFORM names REPLACE "\\][ \t]+" "")
if(NOT names STREQUAL EXPORTS)
  message(FATAL_ERROR "exports: '${names}', expected '${EXPORTS}'")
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
