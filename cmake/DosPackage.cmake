# The DOS package: VOK.ZIP in the build tree (FreeDOS's FDINST and FDNPKG take the package's
# name from the zip's), installed with those or SvarDOS's PKG, or unzipped by the user into C:\
# or any directory, in the layout FreeDOS packages use:
#   BIN\VOK.EXE  BIN\KIV.COM  DOC\VOK\VOK.DOC  DOC\VOK\EXAMPLES\*.BAT  APPINFO\VOK.LSM
# cmake --build build --target dospackage (also part of the default build). The version, in
# the LSM, is the one in the program's banner, its date the one VOK_RELEASE_DATES gives that
# version.

file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/run.cpp VOK_BANNER_LINE
     REGEX "VOK Version [0-9]+\\.[0-9]+ " LIMIT_COUNT 1)
if(NOT VOK_BANNER_LINE MATCHES "VOK Version ([0-9]+)\\.([0-9]+) ")
    message(FATAL_ERROR "no version in the banner of src/core/run.cpp")
endif()
set(VOK_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
set(VOK_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/VOK.ZIP)

# The release date of each version, for the LSM's Entered-date and the dates of the zip's files,
# which therefore do not depend on the day of the build. A new version in the banner needs its
# line here.
set(VOK_RELEASE_DATES "2.7=2026-12-22")
foreach(release IN LISTS VOK_RELEASE_DATES)
    if(release MATCHES "^${VOK_VERSION}=(.+)$")
        set(VOK_RELEASE_DATE ${CMAKE_MATCH_1})
    endif()
endforeach()
if(NOT VOK_RELEASE_DATE)
    message(FATAL_ERROR "no release date for version ${VOK_VERSION} in VOK_RELEASE_DATES (cmake/DosPackage.cmake)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/core/run.cpp)

# Info-ZIP's zip (Debian's zip; scripts/setup.sh installs it): the installers need each
# entry's CRC and sizes in its local header, which CMake's own zip leaves to the end of the data.
find_program(VOK_ZIP_PROGRAM zip)
if(NOT VOK_ZIP_PROGRAM)
    message(FATAL_ERROR "Info-ZIP's zip not found, which makes the DOS package: scripts/setup.sh installs it")
endif()

file(GLOB VOK_EXAMPLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.BAT)
set(VOK_PACKAGE_TEXT ${PROJECT_SOURCE_DIR}/docs/VOK.DOC ${PROJECT_SOURCE_DIR}/cmake/VOK.LSM.in ${VOK_EXAMPLES})

# What MakeDosPackage.cmake makes the package of, besides ZIP and TREE; the package test makes
# it once more with these.
string(REPLACE ";" "\\;" VOK_EXAMPLES_ARGUMENT "${VOK_EXAMPLES}")
set(VOK_PACKAGE_SOURCES
    -DZIP_PROGRAM=${VOK_ZIP_PROGRAM} -DVERSION=${VOK_VERSION} -DRELEASE_DATE=${VOK_RELEASE_DATE}
    -DVOK=${DOS_OUTPUT_DIR}/VOK.EXE -DKIV=${DOS_OUTPUT_DIR}/KIV.COM
    -DDOC=${PROJECT_SOURCE_DIR}/docs/VOK.DOC -DLSM=${PROJECT_SOURCE_DIR}/cmake/VOK.LSM.in
    "-DEXAMPLES=${VOK_EXAMPLES_ARGUMENT}")

add_custom_command(
    OUTPUT ${VOK_PACKAGE_ZIP}
    COMMAND ${CMAKE_COMMAND} -DZIP=${VOK_PACKAGE_ZIP} -DTREE=${CMAKE_BINARY_DIR}/package ${VOK_PACKAGE_SOURCES}
            -P ${PROJECT_SOURCE_DIR}/cmake/MakeDosPackage.cmake
    DEPENDS vok kiv ${DOS_OUTPUT_DIR}/VOK.EXE ${DOS_OUTPUT_DIR}/KIV.COM ${VOK_PACKAGE_TEXT}
            ${PROJECT_SOURCE_DIR}/cmake/MakeDosPackage.cmake
    COMMENT "Making the DOS package ${VOK_PACKAGE_ZIP}"
    VERBATIM)
add_custom_target(dospackage ALL DEPENDS ${VOK_PACKAGE_ZIP})
