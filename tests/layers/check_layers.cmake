# Fails when a source includes upward across the layers, or when plug-in code outside host/
# includes a platform header.
#   cmake -DSOURCE=<tree> -P check_layers.cmake
# Each rule: folder, then the include patterns its files must not use. A folder ending in "/."
# means its own files only: the toolkit's portable files, whose backends sit in subfolders.
set(rules
  "host|\"(framework|engine|editor|tools|lv2)/"
  "framework|\"(engine|editor|tools|lv2)/"
  "engine|\"(editor|tools|lv2)/"
  "editor|\"(engine|tools|lv2)/"
  "tools|\"lv2/"
  "framework|<(X11|cairo|windows\\.h|dlfcn\\.h)"
  "engine|<(X11|cairo|windows\\.h|dlfcn\\.h)"
  "editor|<(X11|cairo|windows\\.h|dlfcn\\.h)"
  "host/gui/.|<(X11|cairo|windows\\.h)|\"host/gui/[a-z0-9]+/"
  "resources|\"lv2/"
  "host|\"binding/"
  "framework|\"binding/"
  "engine|\"binding/"
  "editor|\"binding/"
  "tools|\"binding/"
  "resources|\"binding/"
  "binding|\"lv2/"
  "binding|<(X11|cairo|windows\\.h|dlfcn\\.h)"
  "host|\"clap/"
  "framework|\"clap/"
  "engine|\"clap/"
  "editor|\"clap/"
  "tools|\"clap/"
  "resources|\"clap/"
  "binding|\"clap/"
  "lv2|\"clap/"
  "clap|\"(lv2|tools|vst3)/"
  "host|\"vst3/"
  "framework|\"vst3/"
  "engine|\"vst3/"
  "editor|\"vst3/"
  "tools|\"vst3/"
  "resources|\"vst3/"
  "binding|\"vst3/"
  "lv2|\"vst3/"
  "vst3|\"(lv2|tools|clap)/")

set(failures "")
foreach(rule IN LISTS rules)
  string(FIND "${rule}" "|" bar)
  string(SUBSTRING "${rule}" 0 ${bar} folder)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${rule}" ${from} -1 forbidden)
  if(folder MATCHES "/\\.$")
    file(GLOB sources "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.cpp")
  else()
    file(GLOB_RECURSE sources "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.cpp")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*${forbidden}")
        file(RELATIVE_PATH name "${SOURCE}" "${source}")
        string(APPEND failures "  ${name}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that break the layering:\n${failures}")
endif()
