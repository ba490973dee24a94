# The 8086 build's DOS programs: the product's C++ and the 8086 seam's C++ part through clang's
# MSP430 back end and the translator into one 8086 assembly file (cmake/Msp430.cmake), assembled
# by GNU as, linked with the seam's assembly by the 8086 build's tiny-model script and written
# by mkdosexe. They land in ${CMAKE_BINARY_DIR}/dos8086, beside the 386 build's.
#
# Without clang 14 (scripts/setup.sh installs it) configure leaves this build out and says so:
# VOK_DOS8086_PROGRAMS is then OFF. The MSP430 and translated assembly of each program lie
# beside its output (vok.msp430.s, vok.8086.S), the objects, ELF file and map in the build
# tree's directory of the caller.

set(DOS8086_SEAM_DIR ${PROJECT_SOURCE_DIR}/src/platform/dos8086)
set(DOS8086_LINKER_SCRIPT ${DOS8086_SEAM_DIR}/tiny.ld)
set(DOS8086_OUTPUT_DIR ${CMAKE_BINARY_DIR}/dos8086)

include(cmake/Msp430.cmake)
if(NOT MSP430_FOUND)
    message(STATUS "The 8086 build is left out: ${MSP430_PROBLEM}")
    set(VOK_DOS8086_PROGRAMS OFF)
    return()
endif()

# The seam's assembly, every file under .arch i8086 (break_guard.S is shared with the 386 build),
# preprocessed for the record's offsets (register_record.h); once for all programs.
add_library(dos8086_seam OBJECT
    ${DOS8086_SEAM_DIR}/startup.S
    ${DOS8086_SEAM_DIR}/interrupt.S
    ${DOS8086_SEAM_DIR}/machine.S
    ${DOS8086_SEAM_DIR}/runtime.S
    ${PROJECT_SOURCE_DIR}/src/platform/dos/break_guard.S)
target_include_directories(dos8086_seam PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(dos8086_seam PRIVATE -m32 -Wa,--fatal-warnings)

# add_dos8086_program(NAME FORMAT exe|com OUTPUT FILE.EXT ENTRY function STACK bytes
#                     [TRAILER file] SOURCES ...)
# As add_dos_program: ENTRY is the extern "C" function that the start-up code calls, an .EXE's
# TRAILER goes behind its load module.
function(add_dos8086_program name)
    cmake_parse_arguments(ARG "" "FORMAT;OUTPUT;ENTRY;STACK;TRAILER" "SOURCES" ${ARGN})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name})
    get_filename_component(stem ${ARG_OUTPUT} NAME_WE)
    string(TOLOWER ${stem} stem)
    set(msp430 ${DOS8086_OUTPUT_DIR}/${stem}.msp430.s)
    set(assembly ${DOS8086_OUTPUT_DIR}/${stem}.8086.S)
    msp430_whole_program(OUTPUT ${msp430} ENTRY ${ARG_ENTRY}
                         SOURCES ${ARG_SOURCES} ${DOS8086_SEAM_DIR}/platform.cpp)
    msp430_translate(INPUT ${msp430} OUTPUT ${assembly})
    add_custom_command(
        OUTPUT ${work}/${name}.o
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
        COMMAND as --32 --fatal-warnings -o ${work}/${name}.o ${assembly}
        DEPENDS ${assembly}
        COMMENT "Assembling ${stem}.8086.S")
    set(elf ${work}/${name}.elf)
    add_custom_command(
        OUTPUT ${elf}
        COMMAND ld -m elf_i386 --gc-sections --build-id=none --no-warn-rwx-segments -z noexecstack
                -T ${DOS8086_LINKER_SCRIPT} --defsym=__stack_size=${ARG_STACK} --defsym=programMain=${ARG_ENTRY}
                -Map ${work}/${name}.map
                -o ${elf} ${work}/${name}.o $<TARGET_OBJECTS:dos8086_seam>
        DEPENDS ${work}/${name}.o $<TARGET_OBJECTS:dos8086_seam> dos8086_seam ${DOS8086_LINKER_SCRIPT}
        COMMAND_EXPAND_LISTS
        COMMENT "Linking ${name}.elf")
    set(output ${DOS8086_OUTPUT_DIR}/${ARG_OUTPUT})
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS8086_OUTPUT_DIR}
        COMMAND mkdosexe ${ARG_FORMAT} ${elf} ${output} ${ARG_TRAILER}
        DEPENDS ${elf} mkdosexe ${ARG_TRAILER}
        COMMENT "Making the 8086 build's ${ARG_OUTPUT}")
    add_custom_target(${name} ALL DEPENDS ${output})
endfunction()
