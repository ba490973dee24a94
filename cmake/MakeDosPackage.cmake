# cmake -P: lays out the package tree TREE and zips it into ZIP with Info-ZIP's zip,
# ZIP_PROGRAM (see DosPackage.cmake).
# Text files get CR LF line ends; the zip's entries are the tree's upper-case 8.3 names.

file(REMOVE_RECURSE ${TREE})
file(MAKE_DIRECTORY ${TREE}/BIN ${TREE}/DOC/VOK/EXAMPLES ${TREE}/APPINFO)

file(COPY ${VOK} ${KIV} DESTINATION ${TREE}/BIN)

function(copy_text source destination)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${destination} "${text}")
endfunction()

copy_text(${DOC} ${TREE}/DOC/VOK/VOK.DOC)
foreach(example IN LISTS EXAMPLES)
    get_filename_component(name ${example} NAME)
    copy_text(${example} ${TREE}/DOC/VOK/EXAMPLES/${name})
endforeach()

set(ENTERED_DATE ${RELEASE_DATE})
get_filename_component(ZIP_NAME ${ZIP} NAME)
configure_file(${LSM} ${TREE}/APPINFO/VOK.LSM @ONLY NEWLINE_STYLE CRLF)

# The entries dated the release date at noon (UTC, which the zip's DOS dates then show) and
# readable by all, so that the zip is the same from build to build, in a fixed order: VOK.EXE
# first, then the rest sorted. FDINST, FDNPKG and PKG walk the zip through its local headers;
# past the last one they skip each central directory record by its entry's compressed size as
# well, and their walk ends cleanly only if the first entry's carries it past the end of the
# file: VOK.EXE's 13 KB do, the LSM's few hundred bytes (first when sorted) would not.
file(GLOB_RECURSE entries RELATIVE ${TREE} ${TREE}/*)
list(SORT entries)
list(REMOVE_ITEM entries BIN/VOK.EXE)
list(PREPEND entries BIN/VOK.EXE)
foreach(entry IN LISTS entries)
    file(CHMOD ${TREE}/${entry} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
set(utc ${CMAKE_COMMAND} -E env --unset=ZIPOPT --unset=ZIP TZ=UTC)
execute_process(COMMAND ${utc} touch -d "${RELEASE_DATE} 12:00:00" ${entries}
                WORKING_DIRECTORY ${TREE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dating the files of ${TREE} failed")
endif()

# Info-ZIP's zip writes each entry's CRC and sizes into its local header (it seeks back in the
# zip file to do so); -X leaves out the extra fields of Unix times, owner and group, -D the
# directory entries, as the installers make the directories of the files themselves.
file(REMOVE ${ZIP})
execute_process(COMMAND ${utc} ${ZIP_PROGRAM} -q -X -D -9 ${ZIP} ${entries}
                WORKING_DIRECTORY ${TREE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "zipping ${TREE} into ${ZIP} failed")
endif()
