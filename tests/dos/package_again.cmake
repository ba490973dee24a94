# cmake -P: makes the package once more, into WORK (MakeDosPackage.cmake with the sources the
# build gives it), and compares it byte for byte with the built one, BUILT.
if(NOT EXISTS ${BUILT})
    message(FATAL_ERROR "no package at ${BUILT}: build the dospackage target first")
endif()
set(ZIP ${WORK}/VOK.ZIP)
set(TREE ${WORK}/package)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/MakeDosPackage.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT} ${ZIP} RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "the package made again, ${ZIP}, differs from ${BUILT}")
endif()
message(STATUS "the package made again is byte for byte ${BUILT}")
