# cmake -P: lays out the package tree TREE and zips it into ZIP (see DosPackage.cmake).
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

# The entries in a fixed order, dated the release date at noon.
file(GLOB_RECURSE entries RELATIVE ${TREE} ${TREE}/*)
list(SORT entries)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=${RELEASE_DATE} 12:00:00"
                        ${entries}
                WORKING_DIRECTORY ${TREE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "zipping ${TREE} into ${ZIP} failed")
endif()
