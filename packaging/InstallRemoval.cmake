# What an install into its final place (cmake --install without DESTDIR) leaves for its own
# removal: the script lib/quaymor/uninstall and, beside it, uninstall.list, which names every file
# the install put there and every folder it made. The build folder's install_manifest.txt cannot
# serve: cpack, or the next install from that folder, rewrites it with other paths. A staged
# install (DESTDIR: the Debian package's, a packager's) gets neither; its package removes it.
# In: QUAYMOR_INSTALL_PROGRAMDIR, QUAYMOR_PACKAGING_SOURCE (this folder).
cmake_policy(VERSION 3.20)

# Run before anything is installed: the folders of FOLDERS (relative to the prefix), the prefix and
# the folders above them, and which of them exist already (the others, the install makes).
function(quaymor_note_folders)
  set(seen)
  set(existing)
  foreach(folder IN LISTS ARGN)
    set(path "${CMAKE_INSTALL_PREFIX}/${folder}")
    while(NOT path STREQUAL "/" AND NOT path STREQUAL "" AND NOT path IN_LIST seen)
      list(APPEND seen "${path}")
      if(IS_DIRECTORY "${path}")
        list(APPEND existing "${path}")
      endif()
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
  set(QUAYMOR_FOLDERS_SEEN "${seen}" PARENT_SCOPE)
  set(QUAYMOR_FOLDERS_BEFORE "${existing}" PARENT_SCOPE)
endfunction()

# Run after every other install rule: writes the list and installs the script that reads it.
function(quaymor_install_removal)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  set(programs "${CMAKE_INSTALL_PREFIX}/${QUAYMOR_INSTALL_PROGRAMDIR}")
  set(script "${programs}/uninstall")
  set(list "${programs}/uninstall.list")
  set(files ${CMAKE_INSTALL_MANIFEST_FILES} "${script}" "${list}")
  set(made)
  # An install over an earlier one: what that one put there and made stays the install's.
  if(EXISTS "${list}")
    file(STRINGS "${list}" earlier)
    foreach(line IN LISTS earlier)
      if(line MATCHES "^(file|folder) (.+)$")
        set(path "${CMAKE_MATCH_2}")
        if(CMAKE_MATCH_1 STREQUAL "file" AND (EXISTS "${path}" OR IS_SYMLINK "${path}"))
          list(APPEND files "${path}")
        elseif(CMAKE_MATCH_1 STREQUAL "folder" AND IS_DIRECTORY "${path}")
          list(APPEND made "${path}")
        endif()
      endif()
    endforeach()
  endif()
  # The folders above each file that the install made, up to the first that was there before. A
  # folder named for the station below the prefix (lib/quaymor, share/doc/quaymor and those in it)
  # is the install's even where it was there before: a package removed since left it for the
  # install's files in it.
  foreach(file IN LISTS files)
    get_filename_component(path "${file}" DIRECTORY)
    while(path IN_LIST QUAYMOR_FOLDERS_SEEN)
      file(RELATIVE_PATH below "${CMAKE_INSTALL_PREFIX}" "${path}")
      if(path IN_LIST QUAYMOR_FOLDERS_BEFORE AND NOT "/${below}/" MATCHES "/quaymor/")
        break()
      endif()
      list(APPEND made "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  list(REMOVE_DUPLICATES made)
  # Reversed, a folder comes after every folder in it.
  list(SORT made)
  list(REVERSE made)
  set(text "")
  foreach(file IN LISTS files)
    string(APPEND text "file ${file}\n")
  endforeach()
  foreach(folder IN LISTS made)
    string(APPEND text "folder ${folder}\n")
  endforeach()
  message(STATUS "Installing: ${list}")
  file(WRITE "${list}" "${text}")
  file(CHMOD "${list}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  message(STATUS "Installing: ${script}")
  file(COPY_FILE "${QUAYMOR_PACKAGING_SOURCE}/uninstall" "${script}")
  file(CHMOD "${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                     WORLD_EXECUTE)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${script}" "${list}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
