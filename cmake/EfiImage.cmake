# Firmware images: freestanding C++ compiled for the x64 UEFI ABI (PE/COFF, Microsoft calling
# convention) and linked into relocatable PE32+ boot-service drivers. The host compiler plays no
# part in them.
find_program(PD_EFI_CXX NAMES clang++ clang++-14 REQUIRED)
find_program(PD_EFI_LINK NAMES lld-link lld-link-14 REQUIRED)
find_program(PD_READOBJ NAMES llvm-readobj llvm-readobj-14)
# Registered even without llvm-readobj, so that its absence fails the image checks.
if(NOT PD_READOBJ)
  set(PD_READOBJ llvm-readobj)
endif()

option(PD_EFI_WERROR "Treat warnings of the firmware compiler as errors" ON)

set(PD_EFI_FLAGS
  --target=x86_64-unknown-windows -std=c++20 -O2 -ffreestanding -fno-exceptions -fno-rtti
  -mno-red-zone -fno-stack-protector -mno-stack-arg-probe -fno-threadsafe-statics -fno-builtin
  -Wall -Wextra)
# No stack probes are emitted, so a frame larger than the 4 KiB guard page could step over it.
list(APPEND PD_EFI_FLAGS -Wframe-larger-than=4096)
if(PD_EFI_WERROR)
  list(APPEND PD_EFI_FLAGS -Werror)
endif()
set(PD_EFI_DIR ${CMAKE_BINARY_DIR}/efi)

# pd_add_efi_image(<name> ENTRY <symbol> SOURCES <file>... INCLUDES <dir>... [DEPENDS <target>...])
# Builds ${PD_EFI_DIR}/<name>.efi (target <name>_efi, part of the default build, after the DEPENDS
# targets) with its linker map, sets PD_EFI_IMAGE_<name> to the image's path in the cache, and
# registers the image check efi_image_<name>.
function(pd_add_efi_image name)
  cmake_parse_arguments(arg "" "ENTRY" "SOURCES;INCLUDES;DEPENDS" ${ARGN})
  set(include_flags "")
  foreach(dir ${arg_INCLUDES})
    list(APPEND include_flags -I${dir})
  endforeach()
  set(image ${PD_EFI_DIR}/${name}.efi)
  set(map ${PD_EFI_DIR}/${name}.map)

  # One object per source; the compiler's depfile makes every header it read a dependency.
  set(objects "")
  foreach(src ${arg_SOURCES})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(REGEX REPLACE "[/\\.]" "_" stem ${rel})
    set(obj ${PD_EFI_DIR}/obj/${name}/${stem}.obj)
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${PD_EFI_CXX} ${PD_EFI_FLAGS} ${include_flags} -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src}
      DEPFILE ${obj}.d
      COMMENT "Compiling ${rel} for ${name}.efi"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()

  # Never /fixed: firmware loads the image wherever it finds room, so the relocations must stay.
  add_custom_command(
    OUTPUT ${image} ${map}
    COMMAND ${PD_EFI_LINK} /nologo /subsystem:efi_boot_service_driver /entry:${arg_ENTRY}
            /nodefaultlib /machine:x64 /map:${map} /out:${image} ${objects}
    DEPENDS ${objects}
    COMMENT "Linking the firmware image ${name}.efi"
    VERBATIM)
  add_custom_target(${name}_efi ALL DEPENDS ${image})
  if(arg_DEPENDS)
    add_dependencies(${name}_efi ${arg_DEPENDS})
  endif()
  set(PD_EFI_IMAGE_${name} ${image} CACHE INTERNAL "path of the firmware image ${name}.efi")
  add_test(NAME efi_image_${name}
           COMMAND ${PROJECT_SOURCE_DIR}/efi/check_image.sh ${PD_READOBJ} ${image} ${map}
                   ${arg_ENTRY})
endfunction()
