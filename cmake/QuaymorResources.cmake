# quaymor_resource_table(<target> LIST <resource list>)
# Embeds the files a resource list names (see resources/resources.txt for the format) into a C++
# source and builds it into <target>. The table registers itself with the window system's resource
# table when the program starts; the library is linked whole so that its registration is kept even
# though no code refers to it by name.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(quaymor_resource_table target)
  cmake_parse_arguments(ARG "" "LIST" "" ${ARGN})
  get_filename_component(list_file ${ARG_LIST} ABSOLUTE)
  get_filename_component(list_dir ${list_file} DIRECTORY)
  file(STRINGS ${list_file} lines)
  set(inputs ${list_file})
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#" OR line MATCHES "^[ \t]*$")
      continue()
    endif()
    string(REGEX MATCH "[^ \t]+[ \t]*$" path "${line}")
    string(STRIP "${path}" path)
    list(APPEND inputs ${list_dir}/${path})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})

  set(generator ${PROJECT_SOURCE_DIR}/resources/embed.py)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  add_custom_command(OUTPUT ${output}
                     COMMAND Python3::Interpreter ${generator} ${list_file} ${output}
                     DEPENDS ${generator} ${inputs}
                     COMMENT "Embedding the resources of ${target}")
  add_library(${target}_table STATIC ${output})
  target_link_libraries(${target}_table PUBLIC quaymor_win)
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}_table>" quaymor_win)
endfunction()
