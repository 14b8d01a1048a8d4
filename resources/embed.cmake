# Turns the files listed in resources.cmake into a C++ source holding them as byte arrays and the
# table that FindResourceA searches.
#   cmake -DLIST=<resources.cmake> -DOUT=<generated .cpp> -P embed.cmake
get_filename_component(base ${LIST} DIRECTORY)
set(arrays "")
set(entries "")
set(index 0)

function(brisklet_resource type id file)
  if(NOT IS_ABSOLUTE ${file})
    set(file ${base}/${file})
  endif()
  file(READ ${file} hex HEX)
  file(SIZE ${file} size)
  if(size EQUAL 0)
    message(FATAL_ERROR "resource ${type} ${id}: ${file} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 row)
  string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
  file(RELATIVE_PATH name ${base} ${file})
  string(APPEND arrays "// ${name}\nalignas(4) const unsigned char resource${index}[${size}] = {\n    ${bytes}};\n\n")
  # The standard types are integers (BITMAP: RT_BITMAP, 2); every other type is a name.
  if(type STREQUAL "BITMAP")
    set(type_field "reinterpret_cast<const char*>(uintptr_t{2})")
  else()
    set(type_field "\"${type}\"")
  endif()
  string(APPEND entries "    {${type_field}, ${id}, resource${index}, ${size}},\n")
  math(EXPR next "${index} + 1")
  set(index ${next} PARENT_SCOPE)
  set(arrays "${arrays}" PARENT_SCOPE)
  set(entries "${entries}" PARENT_SCOPE)
endfunction()

include(${LIST})

file(WRITE ${OUT} "// Made by resources/embed.cmake from resources/resources.cmake; do not edit.
#include \"host/platform/resources.h\"

namespace {
${arrays}}  // namespace

namespace platform {
extern const Resource embeddedResources[] = {
${entries}    {nullptr, 0, nullptr, 0},
};
extern const uint32_t embeddedResourceCount = ${index};
}  // namespace platform
")
