# Run by CPack once the package's files are installed into its staging folder, before they are
# packed (CPACK_PRE_BUILD_SCRIPTS): every folder there is the package's, made for it alone, and is
# packed 0755 whatever the packager's umask. CPack makes the prefix's folder (usr) itself, with the
# umask taken off, before the install's rules could make it so.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(entry "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" ${entries})
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                      WORLD_EXECUTE)
  endif()
endforeach()
