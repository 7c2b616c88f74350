# Run by `cmake --install` (and by CPack's install): what names the installed program's path,
# known only now that the prefix of this install is. The desktop entry and the systemd units are
# written straight into the install's tree, not into the build folder: the one file an install
# writes there is cmake's own list of the installed files, which the installer must be able to
# write (CheckManifestWritable.cmake). `bin/quaymor` links to the program relatively, so that the
# link also holds in a staging folder (DESTDIR, the package's tree).
# In: QUAYMOR_INSTALL_PROGRAMDIR, QUAYMOR_PACKAGING_SOURCE (this folder), QUAYMOR_BINDIR,
# QUAYMOR_DATADIR.
set(QUAYMOR_PROGRAM "${CMAKE_INSTALL_PREFIX}/${QUAYMOR_INSTALL_PROGRAMDIR}/quaymor")
set(QUAYMOR_LAUNCHER "${CMAKE_INSTALL_PREFIX}/${QUAYMOR_BINDIR}/quaymor")

include("${QUAYMOR_PACKAGING_SOURCE}/MakeFolder.cmake")

# Writes the template `template` as `destination`/`name` (a folder of the prefix), readable by
# all and writable by the installer only, whatever the umask.
function(quaymor_install_configured template name destination)
  set(file "${CMAKE_INSTALL_PREFIX}/${destination}/${name}")
  message(STATUS "Installing: $ENV{DESTDIR}${file}")
  quaymor_make_folder("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${destination}")
  configure_file("${QUAYMOR_PACKAGING_SOURCE}/${template}" "$ENV{DESTDIR}${file}" @ONLY)
  file(CHMOD "$ENV{DESTDIR}${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
quaymor_install_configured(quaymor.desktop.in quaymor.desktop "${QUAYMOR_DATADIR}/applications")
quaymor_install_configured(quaymor.service.in quaymor.service lib/systemd/system)
quaymor_install_configured(quaymor-user.service.in quaymor.service "${QUAYMOR_DATADIR}/systemd/user")

get_filename_component(bin "${QUAYMOR_LAUNCHER}" DIRECTORY)
file(RELATIVE_PATH target "${bin}" "${QUAYMOR_PROGRAM}")
quaymor_make_folder("$ENV{DESTDIR}${bin}")
message(STATUS "Installing: $ENV{DESTDIR}${QUAYMOR_LAUNCHER} -> ${target}")
file(CREATE_LINK "${target}" "$ENV{DESTDIR}${QUAYMOR_LAUNCHER}" SYMBOLIC)
# Listed with the installed files (install_manifest.txt, and the install's own uninstall.list), so
# that a removal by the list takes it too.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${QUAYMOR_LAUNCHER}")
