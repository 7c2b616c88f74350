# quaymor_make_folder(<path>): makes the folder `path` and the missing ones above it 0755, whatever
# the installer's umask; folders that exist keep their permissions. For install code (cmake -P).
function(quaymor_make_folder path)
  if(EXISTS "${path}")
    return()
  endif()
  get_filename_component(parent "${path}" DIRECTORY)
  quaymor_make_folder("${parent}")
  file(MAKE_DIRECTORY "${path}")
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                   WORLD_EXECUTE)
endfunction()
