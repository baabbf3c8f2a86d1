# Run by CPack on the files staged for the Debian package, before they are
# packed: a Debian package carries more than `cmake --install` gives, and
# carries some of it in another form.
#   - the manual page compressed, as man-db reads it;
#   - the licence as a machine-readable copyright file, and the changelog;
#   - the program, stripped by CPack, also without the compiler's .comment
#     and .note sections, which only name the tools that built it.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${stage}/share/doc/${CPACK_PACKAGE_NAME}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Without a name or a time stamp inside, so that the same text gives the
# same bytes.
function(compress from to)
  execute_process(COMMAND gzip -9nc "${from}" OUTPUT_FILE "${to}" COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${to}" PERMISSIONS ${readable})
endfunction()

# The licence file's holders, and its text after the title and the
# copyright line as the body of a copyright file's licence paragraph: each
# line indented by a space, an empty line written as a full stop.
function(read_licence licence holders_out body_out)
  file(READ "${licence}" text)
  string(FIND "${text}" "Permission is hereby granted" start)
  if(start LESS 0 OR NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "${licence} is not the Expat licence with its copyright line")
  endif()
  set(${holders_out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(SUBSTRING "${text}" ${start} -1 text)
  string(STRIP "${text}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${body_out} " ${text}" PARENT_SCOPE)
endfunction()

set(man "${stage}/share/man/man1/${CPACK_PACKAGE_NAME}.1")
compress("${man}" "${man}.gz")
file(REMOVE "${man}")

file(MAKE_DIRECTORY "${doc}")
file(CHMOD "${doc}" PERMISSIONS ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
compress("${CMAKE_CURRENT_LIST_DIR}/changelog" "${doc}/changelog.gz")

read_licence("${CPACK_RESOURCE_FILE_LICENSE}" holders body)
file(WRITE "${doc}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holders}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     "${body}\n")
file(CHMOD "${doc}/copyright" PERMISSIONS ${readable})

execute_process(COMMAND ${CPACK_QTH_STRIP} --remove-section=.comment --remove-section=.note
                        "${stage}/bin/${CPACK_PACKAGE_NAME}" COMMAND_ERROR_IS_FATAL ANY)
