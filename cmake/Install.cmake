# cmake --install [--prefix P]: the plug-in where hosts look for VST 2 plug-ins (lib/vst under the
# prefix, no architecture folder), the command in bin, which then plays ../lib/vst/Brisklet.so by
# default, its manual page, and the documents in share/doc/brisklet.
#
# The Debian package brisklet_<version>_<arch>.deb is made by CPack from the same rules under /usr
# (cpack -G DEB in the build folder; scripts/package.sh). It also carries the files Debian asks of
# every package: the copyright file (the licence) and a compressed changelog.
set(BRISKLET_VST_DIR lib/vst)
set(BRISKLET_DOC_DIR share/doc/brisklet)
set(install_files ${CMAKE_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${install_files})

# Manual pages and changelogs go compressed at the highest level, without a time stamp.
function(brisklet_gzip source target)
  execute_process(COMMAND gzip -9nc INPUT_FILE ${source} OUTPUT_FILE ${target} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

install(TARGETS Brisklet LIBRARY DESTINATION ${BRISKLET_VST_DIR})
install(TARGETS brisklet RUNTIME DESTINATION bin)
brisklet_gzip(${CMAKE_SOURCE_DIR}/docs/brisklet.1 ${install_files}/brisklet.1.gz)
install(FILES ${install_files}/brisklet.1.gz DESTINATION share/man/man1)
install(FILES README.md LICENSE DESTINATION ${BRISKLET_DOC_DIR})

# Debian's own files, only in the package.
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${install_files}/copyright COPYONLY)
# The release date: SOURCE_DATE_EPOCH when it is set (a reproducible build), else today.
string(TIMESTAMP release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${install_files}/changelog
     "brisklet (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- ${BRISKLET_MAINTAINER}  ${release_date}\n")
brisklet_gzip(${install_files}/changelog ${install_files}/changelog.gz)
install(FILES ${install_files}/copyright ${install_files}/changelog.gz
        DESTINATION ${BRISKLET_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisklet)
set(CPACK_PACKAGE_VENDOR Tolvix)
set(CPACK_PACKAGE_CONTACT ${BRISKLET_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "eight-voice polyphonic subtractive synthesizer plug-in")
set(CPACK_PACKAGE_DESCRIPTION
    "Brisklet is a VST 2 and LV2 instrument: eight voices, each with an oscillator\n"
    "of five waveforms, a resonant four-pole filter, an envelope and an amplifier,\n"
    "one LFO, and a tempo-based echo with stereo chorus. The brisklet command plays\n"
    "it live (sound device, MIDI input, computer keyboard), renders MIDI files to\n"
    "WAV files and shows its editor.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's files and Debian's together, as one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
include(CPack)
