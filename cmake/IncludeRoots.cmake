# Include roots that make the link list the only way to reach a header.
#
# Every library gets a folder of its own under the build tree that holds symbolic links to its
# own headers only, under the prefix its users write ("hw/ec.h", "machine/machine.h"). That folder
# is the library's one public include directory, so a source sees a header exactly when its target
# links the library that owns it: an include that goes the wrong way does not compile.

set(PD_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# pd_expose_headers(<target> <prefix> <folder> [RECURSE] [EXCLUDE <header>...])
# Links the headers of <folder> (but not the excluded ones, which another library owns) into
# <target>'s include root as <prefix>/<name>.h and makes the root a usage requirement of <target>
# (INTERFACE for an interface library, PUBLIC otherwise).
function(pd_expose_headers target prefix folder)
  cmake_parse_arguments(arg "RECURSE" "" "EXCLUDE" ${ARGN})
  if(arg_RECURSE)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
  endif()
  if(arg_EXCLUDE)
    list(REMOVE_ITEM headers ${arg_EXCLUDE})
  endif()
  set(root ${PD_INCLUDE_ROOTS}/${target})
  foreach(header ${headers})
    set(link ${root}/${prefix}/${header})
    get_filename_component(link_dir ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${link_dir})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${folder}/${header} ${link} SYMBOLIC)
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PD_ALL_INCLUDE_ROOTS ${root})
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Starts every configuration from empty roots, so a header that was moved or deleted leaves no
# stale link behind.
file(REMOVE_RECURSE ${PD_INCLUDE_ROOTS})
