# Run by `cmake --install` (and by CPack's install): what depends on where the station's folder
# lands, which is known only now when QUAYMOR_STATION_DIR is relative to the prefix of this
# install. The desktop entry and the systemd unit name the installed program; `quaymor` on the
# PATH links to it, relatively, so that the link also holds in a staging folder (DESTDIR, the
# package's tree).
# In: QUAYMOR_STATION_DIR, QUAYMOR_PACKAGING_SOURCE (this folder), QUAYMOR_PACKAGING_BINARY
# (a folder of the build to write into), QUAYMOR_BINDIR, QUAYMOR_DATADIR.
if(IS_ABSOLUTE "${QUAYMOR_STATION_DIR}")
  set(QUAYMOR_STATION_FOLDER "${QUAYMOR_STATION_DIR}")
else()
  set(QUAYMOR_STATION_FOLDER "${CMAKE_INSTALL_PREFIX}/${QUAYMOR_STATION_DIR}")
endif()
set(QUAYMOR_STATION_PROGRAM "${QUAYMOR_STATION_FOLDER}/quaymor")

set(made "${QUAYMOR_PACKAGING_BINARY}/installed")
configure_file("${QUAYMOR_PACKAGING_SOURCE}/quaymor.desktop.in" "${made}/quaymor.desktop" @ONLY)
configure_file("${QUAYMOR_PACKAGING_SOURCE}/quaymor.service.in" "${made}/quaymor.service" @ONLY)
file(INSTALL "${made}/quaymor.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUAYMOR_DATADIR}/applications")
file(INSTALL "${made}/quaymor.service" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")

set(bin "${CMAKE_INSTALL_PREFIX}/${QUAYMOR_BINDIR}")
file(RELATIVE_PATH target "${bin}" "${QUAYMOR_STATION_PROGRAM}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${bin}")
message(STATUS "Installing: $ENV{DESTDIR}${bin}/quaymor -> ${target}")
file(CREATE_LINK "${target}" "$ENV{DESTDIR}${bin}/quaymor" SYMBOLIC)
# Listed in install_manifest.txt with the files, so that a removal by that list takes it too.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bin}/quaymor")
