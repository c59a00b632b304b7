# `cpack -G DEB` in the release build: a Debian package of what
# `cmake --install` puts in place, under /usr, its dependencies worked out by
# dpkg-shlibdeps from the program itself. The sound servers' client
# libraries are opened only when a device is (they are not linked), so they
# are recommended, not required: without them the sound goes through ALSA.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvik developers <tarvik@example.org>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music box for the terminal playing BASIC PLAY strings")
# The lines below the summary; cpack indents them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvik keeps songs (a title and a string in the note language of the BASIC
PLAY statement) in song files, shows them on an 80x25 text screen of
windows, menus, a list browser, an editor and help pages, and plays them
through an emulated PC speaker on PipeWire, PulseAudio or ALSA. It also
renders songs to WAV, FLAC and MIDI files.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpipewire-0.3-0, libpulse0")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# Debian's own papers for the package: copyright, and the changelog a native
# package carries, compressed.
string(TIMESTAMP TARVIK_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
install(CODE "execute_process(COMMAND gzip -9nfk \"${PROJECT_BINARY_DIR}/debian/changelog\")")
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvik)

include(CPack)
