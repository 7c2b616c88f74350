# Run first by `cmake --install` (and by CPack's install). cmake --install ends by writing the list
# of the files it installed into the build folder, as install_manifest.txt (a component's install as
# install_manifest_<component>.txt); an installer who cannot write that file would find every file
# installed and then the install failed. So the file is made (or touched) here, before anything is
# installed, and an installer who cannot write it is stopped with the reason.
# In: QUAYMOR_BUILD_FOLDER.
if(CMAKE_INSTALL_COMPONENT)
  set(manifest "${QUAYMOR_BUILD_FOLDER}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(manifest "${QUAYMOR_BUILD_FOLDER}/install_manifest.txt")
endif()
execute_process(COMMAND touch -- "${manifest}" RESULT_VARIABLE failed ERROR_VARIABLE reason
                ERROR_STRIP_TRAILING_WHITESPACE)
if(failed)
  string(REGEX REPLACE "^.*: " "" reason "${reason}")
  message(FATAL_ERROR "Nothing was installed: cmake --install ends by writing the list of the files it installs "
                      "into the build folder, as ${manifest}, and this user cannot write it (${reason}). Install "
                      "as a user who can (the build folder's owner, root), remove the file if another user's "
                      "install left it, or install the Debian package made from this build (docs/service.md, "
                      "\"Installing the station\").")
endif()
