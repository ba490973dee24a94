# The DOS package: VOK<version>.ZIP in the build tree, unzipped by the user into C:\ or any
# directory, in the layout FreeDOS packages use:
#   BIN\VOK.EXE  BIN\KIV.COM  DOC\VOK\VOK.DOC  DOC\VOK\EXAMPLES\*.BAT  APPINFO\VOK.LSM
# cmake --build build --target dospackage (also part of the default build). The version is
# the one in the program's banner.

file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/run.cpp VOK_BANNER_LINE
     REGEX "VOK Version [0-9]+\\.[0-9]+ " LIMIT_COUNT 1)
if(NOT VOK_BANNER_LINE MATCHES "VOK Version ([0-9]+)\\.([0-9]+) ")
    message(FATAL_ERROR "no version in the banner of src/core/run.cpp")
endif()
set(VOK_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/core/run.cpp)

set(VOK_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/VOK${CMAKE_MATCH_1}${CMAKE_MATCH_2}.ZIP)
file(GLOB VOK_EXAMPLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.BAT)
set(VOK_PACKAGE_TEXT ${PROJECT_SOURCE_DIR}/docs/VOK.DOC ${PROJECT_SOURCE_DIR}/cmake/VOK.LSM.in ${VOK_EXAMPLES})

add_custom_command(
    OUTPUT ${VOK_PACKAGE_ZIP}
    COMMAND ${CMAKE_COMMAND}
            -DZIP=${VOK_PACKAGE_ZIP} -DTREE=${CMAKE_BINARY_DIR}/package -DVERSION=${VOK_VERSION}
            -DVOK=${DOS_OUTPUT_DIR}/VOK.EXE -DKIV=${DOS_OUTPUT_DIR}/KIV.COM
            -DDOC=${PROJECT_SOURCE_DIR}/docs/VOK.DOC -DLSM=${PROJECT_SOURCE_DIR}/cmake/VOK.LSM.in
            "-DEXAMPLES=${VOK_EXAMPLES}"
            -P ${PROJECT_SOURCE_DIR}/cmake/MakeDosPackage.cmake
    DEPENDS vok kiv ${DOS_OUTPUT_DIR}/VOK.EXE ${DOS_OUTPUT_DIR}/KIV.COM ${VOK_PACKAGE_TEXT}
            ${PROJECT_SOURCE_DIR}/cmake/MakeDosPackage.cmake
    COMMENT "Making the DOS package ${VOK_PACKAGE_ZIP}"
    VERBATIM)
add_custom_target(dospackage ALL DEPENDS ${VOK_PACKAGE_ZIP})
