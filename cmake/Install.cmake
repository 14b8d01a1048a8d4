# cmake --install [--prefix P]: each plug-in format where its hosts look under the prefix (VST 2 in
# lib/vst, LV2 in lib/lv2, VST 3 in lib/vst3, CLAP in lib/clap; no architecture folder), the command
# in bin, which then plays ../lib/vst/Brisklet.so by default, its manual page, the desktop entry,
# icon and AppStream metadata in share/, and the documents in share/doc/brisklet.
#
# The Debian package brisklet_<version>_<arch>.deb is made by CPack from the same rules under /usr
# (cpack -G DEB in the build folder; scripts/package.sh). In place of the developer's README and the
# bare licence it carries the files Debian asks of a package, from packaging/debian/: the
# machine-readable copyright, the changelog (compressed) and README.Debian.
set(BRISKLET_DOC_DIR share/doc/brisklet)
set(debian_files ${CMAKE_SOURCE_DIR}/packaging/debian)
set(desktop_files ${CMAKE_SOURCE_DIR}/packaging/desktop)
set(install_files ${CMAKE_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${install_files})

# Manual pages and changelogs go compressed at the highest level, without a time stamp.
function(brisklet_gzip source target)
  execute_process(COMMAND gzip -9nc INPUT_FILE ${source} OUTPUT_FILE ${target} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# ---- The plug-in formats ----------------------------------------------------------------------
# VST 2 and VST 3 (lib/vst3/Brisklet.vst3/) are installed here; LV2 by lv2/CMakeLists.txt
# (lib/lv2/Brisklet.lv2, whose Brisklet.so is a link to the VST 2 library) and CLAP by
# clap/CMakeLists.txt (lib/clap/Brisklet.clap).
install(TARGETS Brisklet LIBRARY DESTINATION lib/vst)
if(TARGET brisklet_vst3)
  # The bundle's module, as a target so that the package strips it.
  install(TARGETS brisklet_vst3 LIBRARY DESTINATION lib/vst3/Brisklet.vst3/Contents/x86_64-linux)
endif()

# What the package says of each format that is built: the virtual package that Debian's plug-in
# packages provide for it, a line of the description and of README.Debian, and its AppStream
# add-on (packaging/desktop/com.tolvix.brisklet.ID.metainfo.xml).
set(provides "")
set(formats "")
function(brisklet_format target id name virtual path hosts)
  if(TARGET ${target})
    install(FILES ${desktop_files}/com.tolvix.brisklet.${id}.metainfo.xml DESTINATION share/metainfo)
    set(provides ${provides} ${virtual} PARENT_SCOPE)
    set(formats "${formats} - ${name}: ${path}, for ${hosts},\n" PARENT_SCOPE)
  endif()
endfunction()
brisklet_format(Brisklet vst "VST 2" vst-plugin /usr/lib/vst/Brisklet.so "Ardour, Qtractor, Carla and REAPER")
brisklet_format(Brisklet_dsp lv2 LV2 lv2-plugin /usr/lib/lv2/Brisklet.lv2 "Ardour, Qtractor, Carla and jalv")
brisklet_format(brisklet_vst3 vst3 "VST 3" vst3-plugin /usr/lib/vst3/Brisklet.vst3 "Ardour and other VST 3 hosts")
brisklet_format(brisklet_clap clap CLAP clap-plugin /usr/lib/clap/Brisklet.clap "Bitwig Studio, REAPER and Qtractor")

# ---- The command and its manual page ----------------------------------------------------------
install(TARGETS brisklet RUNTIME DESTINATION bin)
configure_file(${CMAKE_SOURCE_DIR}/docs/brisklet.1 ${install_files}/brisklet.1 @ONLY)
brisklet_gzip(${install_files}/brisklet.1 ${install_files}/brisklet.1.gz)
install(FILES ${install_files}/brisklet.1.gz DESTINATION share/man/man1)

# ---- On the desktop ---------------------------------------------------------------------------
# brisklet play in the menu, its icon in the hicolor theme (drawn by resources/generators/
# make_icon), and AppStream metadata for the program and for each plug-in format as its add-on.
install(FILES ${desktop_files}/brisklet.desktop DESTINATION share/applications)
foreach(size 48 128 256)
  install(FILES ${BRISKLET_ICON_DIR}/brisklet-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME brisklet.png)
endforeach()
install(FILES ${BRISKLET_ICON_DIR}/brisklet.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${desktop_files}/com.tolvix.brisklet.metainfo.xml DESTINATION share/metainfo)

# ---- Documents --------------------------------------------------------------------------------
# cmake --install: the README and the licence. Not in the package, which has its own.
install(FILES README.md LICENSE DESTINATION ${BRISKLET_DOC_DIR} COMPONENT documents)

# Debian's own files, only in the package. The copyright file quotes LICENSE as its licence text.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
configure_file(${debian_files}/copyright.in ${install_files}/copyright @ONLY)
brisklet_gzip(${debian_files}/changelog ${install_files}/changelog.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_files}/changelog)
configure_file(${debian_files}/README.Debian.in ${install_files}/README.Debian @ONLY)
install(FILES ${install_files}/copyright ${install_files}/changelog.gz ${install_files}/README.Debian
        DESTINATION ${BRISKLET_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)

# ---- The Debian package -----------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisklet)
set(CPACK_PACKAGE_VENDOR Tolvix)
set(CPACK_PACKAGE_CONTACT ${BRISKLET_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Binaries stripped as Debian strips them (packaging/debian/strip.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${debian_files}/strip.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "eight-voice polyphonic subtractive synthesizer plug-in")
list(JOIN provides ", " CPACK_DEBIAN_PACKAGE_PROVIDES)
string(JOIN "" CPACK_PACKAGE_DESCRIPTION
    "Brisklet is an instrument plug-in with eight voices, each with an oscillator\n"
    "of five waveforms, a resonant four-pole filter, an envelope and an amplifier,\n"
    "one LFO, and a tempo-based echo with stereo chorus; eleven factory programs\n"
    "and a 400 x 100 editor.\n"
    "\n"
    "It comes in these formats, each where its hosts look for it:\n"
    "${formats}"
    " - the brisklet command, which plays it live (sound device, MIDI input,\n"
    "   computer keyboard; brisklet play, also in the desktop's menu), renders\n"
    "   MIDI files to WAV files and shows its editor.\n"
    "\n"
    "README.Debian says where the settings of each user are kept.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No maintainer scripts. CPack would add postinst and postrm scripts that run ldconfig, because the
# plug-ins lie below /usr/lib; but they are loaded by path, never found by the dynamic linker. Extra
# control files named postinst and postrm turn that off, and as they do not exist, none is added.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${install_files}/no-maintainer-script/postinst
                                       ${install_files}/no-maintainer-script/postrm)
# The package's files and Debian's together, as one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
include(CPack)
