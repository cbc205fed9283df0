# The driver's libraries: one folder each under driver/, the folder's sources the library's
# sources, its headers reachable only through the library's include root (IncludeRoots.cmake),
# and no include that climbs out of the folder (CheckIncludes.cmake). The loadable module and the
# firmware image are built from the same list of sources, after the same checks.

include(CheckIncludes)

set(PD_DRIVER_HOST_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics)

# pd_driver_library(<name> [USES <name>...])
# Library pd_<name> from the sources of ${PD_DRIVER_DIR}/<name>/ (recursively), its headers
# exposed as "<name>/...", linking the driver libraries pd_<use>. Appends the sources to the
# global property PD_DRIVER_SOURCES and the include check to PD_DRIVER_INCLUDE_CHECKS.
function(pd_driver_library name)
  cmake_parse_arguments(arg "" "" "USES" ${ARGN})
  set(folder ${PD_DRIVER_DIR}/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${folder}/*.h)
  add_library(pd_${name} STATIC ${sources})
  target_compile_options(pd_${name} PRIVATE ${PD_DRIVER_HOST_FLAGS})
  foreach(use ${arg_USES})
    target_link_libraries(pd_${name} PUBLIC pd_${use})
  endforeach()
  pd_expose_headers(pd_${name} ${name} ${folder} RECURSE)
  pd_check_includes(pd_${name}_includes ${folder} ${sources} ${headers})
  add_dependencies(pd_${name} pd_${name}_includes)
  set_property(GLOBAL APPEND PROPERTY PD_DRIVER_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY PD_DRIVER_INCLUDE_CHECKS pd_${name}_includes)
endfunction()

# pd_driver_module(<target>)
# A loadable module of every driver library's sources, built after their include checks; it sees
# every library's include root (each source has already been held to its own link list).
function(pd_driver_module target)
  get_property(sources GLOBAL PROPERTY PD_DRIVER_SOURCES)
  get_property(checks GLOBAL PROPERTY PD_DRIVER_INCLUDE_CHECKS)
  get_property(roots GLOBAL PROPERTY PD_ALL_INCLUDE_ROOTS)
  add_library(${target} MODULE ${sources})
  add_dependencies(${target} ${checks})
  target_include_directories(${target} PRIVATE ${roots})
  target_compile_options(${target} PRIVATE ${PD_DRIVER_HOST_FLAGS})
endfunction()
