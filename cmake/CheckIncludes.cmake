# Includes that stay inside their library. A source reaches another library's header only by its
# include root ("smbios/smbios_editor.h"), which its link list decides; a path that climbs out of
# its own folder ("../smbios/smbios_editor.h") or names a file by an absolute path would reach it
# from the source's own directory, past every root, and in the loadable module and the firmware
# image as well. The check runs before the library, the module and the image compile, and again
# whenever one of its files changes.

set(PD_CHECK_INCLUDES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# pd_check_includes(<target> <folder> <file>...)
# Custom target <target> that fails when one of the files has an include that leaves <folder>.
function(pd_check_includes target folder)
  set(files ${ARGN})
  string(MAKE_C_IDENTIFIER ${target} stem)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${stem}.checked)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${stem}.files)
  string(REPLACE ";" "\n" lines "${files}")
  file(WRITE ${list_file}.new "${lines}\n")
  file(COPY_FILE ${list_file}.new ${list_file} ONLY_IF_DIFFERENT)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DFILES=${list_file} -DSTAMP=${stamp}
            -P ${PD_CHECK_INCLUDES_SCRIPT}
    DEPENDS ${files} ${list_file} ${PD_CHECK_INCLUDES_SCRIPT}
    COMMENT "Checking that the includes of ${folder} stay in it"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
endfunction()
