# Each library's own include root: a folder of the build tree that holds links to the library's
# headers alone, each at its path from the top of the tree, so that `#include "engine/lens_model.h"`
# is found only by targets that link the library owning it. An include of a library that is not
# linked fails to compile.
#
#   maridex_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> [<header or glob>...])
#
# A library owns the headers beside its sources with the same name (engine/lens_model.h for
# engine/lens_model.cpp), counted once the whole tree is configured so that sources added later
# count too, and the headers named or matched by the globs, paths from the top of the tree.
# PUBLIC gives the root to the library and to what links it, PRIVATE to the library alone (a
# plug-in module), INTERFACE to what links it (a library of headers alone).
#
# Links are made where the file system has them, copies where it does not. The roots are kept in
# step at every configure: a header gone or moved loses its link.

set(MARIDEX_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/include-roots)

function(maridex_include_root target scope)
  if(NOT scope MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
    message(FATAL_ERROR "maridex_include_root(${target}): PUBLIC, PRIVATE or INTERFACE, got `${scope}`")
  endif()
  set(root ${MARIDEX_INCLUDE_ROOTS}/${target})
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
  set_target_properties(${target} PROPERTIES MARIDEX_INCLUDE_ROOT ${root} MARIDEX_INCLUDE_ROOT_HEADERS "${ARGN}")
  # At the end of the top folder, when every source of the target is known; the name is spelled
  # into the call now, as a deferred call reads its variables when it runs.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL maridex_fill_include_root [[${target}]])")
endfunction()

# The headers of <target>'s include root, paths from the top of the tree.
function(maridex_include_root_headers target out)
  set(headers "")
  get_target_property(patterns ${target} MARIDEX_INCLUDE_ROOT_HEADERS)
  foreach(pattern IN LISTS patterns)
    file(GLOB matched LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
      ${PROJECT_SOURCE_DIR}/${pattern})
    if(NOT matched)
      message(FATAL_ERROR "maridex_include_root(${target}): no header matches `${pattern}`")
    endif()
    list(APPEND headers ${matched})
  endforeach()
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(property SOURCES INTERFACE_SOURCES)
    get_target_property(sources ${target} ${property})
    foreach(source IN LISTS sources)
      if(NOT source OR source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE inside)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" NORMALIZE generated)
      if(NOT inside OR generated)
        continue()
      endif()
      cmake_path(REPLACE_EXTENSION source LAST_ONLY .h OUTPUT_VARIABLE header)
      if(NOT header STREQUAL source AND EXISTS ${header})
        cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        list(APPEND headers ${header})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

function(maridex_fill_include_root target)
  set(root ${MARIDEX_INCLUDE_ROOTS}/${target})
  maridex_include_root_headers(${target} headers)
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST headers OR NOT IS_SYMLINK ${root}/${file})
      file(REMOVE ${root}/${file})
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    set(link ${root}/${header})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} pointed)
      if(pointed STREQUAL "${PROJECT_SOURCE_DIR}/${header}")
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    cmake_path(GET link PARENT_PATH link_folder)
    file(MAKE_DIRECTORY ${link_folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${link} SYMBOLIC COPY_ON_ERROR)
  endforeach()
endfunction()
