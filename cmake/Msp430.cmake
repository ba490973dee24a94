# The 8086 build's front half: the product's C++ through clang 14's MSP430 back end as one
# whole program, then msp430to8086 into 8086 assembly.
#
#   clang++-14 --target=msp430 -Oz ... -flto -c      each source to bitcode
#   llvm-link-14                                     the bitcode joined
#   opt-14 -internalize-public-api-list=ENTRY,KEEP -internalize -Oz
#                                                    all but the entry points local, then
#                                                    optimised as one unit (unused code gone)
#   llc-14 -O2 -march=msp430                         one MSP430 assembly file
#   msp430to8086 IN.s OUT.S                          8086 assembly (.code16, .arch i8086)
#
# The translator reads exactly what this clang emits, so the version is pinned: clang, llvm-link,
# opt and llc 14 (scripts/setup.sh installs Debian's clang-14 and llvm-14).

set(MSP430_LLVM_VERSION 14)
# Without the four tools MSP430_FOUND is OFF, MSP430_PROBLEM says why, and the functions below
# are not defined: configure leaves the 8086 build out. Another major version stops configure.
set(MSP430_FOUND ON)
foreach(tool CLANGXX:clang++ LLVM_LINK:llvm-link OPT:opt LLC:llc)
    string(REPLACE ":" ";" pair ${tool})
    list(GET pair 0 variable)
    list(GET pair 1 program)
    find_program(MSP430_${variable} ${program}-${MSP430_LLVM_VERSION})
    if(NOT MSP430_${variable})
        set(MSP430_FOUND OFF)
        set(MSP430_PROBLEM "no ${program}-${MSP430_LLVM_VERSION} (scripts/setup.sh installs clang 14)")
        message(STATUS "The MSP430 pipeline is left out: ${MSP430_PROBLEM}")
        return()
    endif()
endforeach()
foreach(tool ${MSP430_CLANGXX} ${MSP430_LLVM_LINK} ${MSP430_OPT} ${MSP430_LLC})
    execute_process(COMMAND ${tool} --version OUTPUT_VARIABLE version_text ERROR_QUIET)
    if(NOT version_text MATCHES "version ${MSP430_LLVM_VERSION}\\.")
        message(FATAL_ERROR "${tool} is not LLVM ${MSP430_LLVM_VERSION}: the MSP430 translator "
                            "reads the assembly of clang ${MSP430_LLVM_VERSION} only")
    endif()
endforeach()

set(MSP430_CXX_FLAGS
    --target=msp430 -Oz -ffreestanding -fno-exceptions -fno-rtti -std=c++20
    -fno-threadsafe-statics -fno-delete-null-pointer-checks -flto -Wall -Wextra)

# msp430_whole_program(OUTPUT file.s ENTRY symbol... [KEEP symbol...] [INCLUDES dir...]
#                      SOURCES source...)
# ENTRY: the entry points (kept global); KEEP: further symbols that assembly files use. The
# optimised IR lies beside OUTPUT (file.ll): msp430to8086 reads the signatures there (the
# registers a function returns in, the arguments of one defined elsewhere, which never return).
function(msp430_whole_program)
    cmake_parse_arguments(ARG "" "OUTPUT" "ENTRY;KEEP;INCLUDES;SOURCES" ${ARGN})
    get_filename_component(stem ${ARG_OUTPUT} NAME_WE)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/msp430/${stem})
    set(include_flags -I${PROJECT_SOURCE_DIR}/src)
    foreach(dir ${ARG_INCLUDES})
        list(APPEND include_flags -I${dir})
    endforeach()
    set(bitcode)
    foreach(source ${ARG_SOURCES})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        string(REPLACE "/" "_" flat ${relative})
        set(bc ${work}/${flat}.bc)
        add_custom_command(
            OUTPUT ${bc}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
            COMMAND ${MSP430_CLANGXX} ${MSP430_CXX_FLAGS} ${include_flags} -MD -MF ${bc}.d -c
                    ${source} -o ${bc}
            DEPENDS ${source}
            DEPFILE ${bc}.d
            COMMENT "MSP430 bitcode ${relative}"
            VERBATIM)
        list(APPEND bitcode ${bc})
    endforeach()
    set(public ${ARG_ENTRY} ${ARG_KEEP})
    string(REPLACE ";" "," public_list "${public}")
    get_filename_component(output_dir ${ARG_OUTPUT} DIRECTORY)
    string(REGEX REPLACE "\\.s$" ".ll" ir ${ARG_OUTPUT})
    add_custom_command(
        OUTPUT ${ARG_OUTPUT} ${ir}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
        COMMAND ${MSP430_LLVM_LINK} ${bitcode} -o ${work}/linked.bc
        COMMAND ${MSP430_OPT} -internalize-public-api-list=${public_list} -internalize -Oz -S
                ${work}/linked.bc -o ${ir}
        COMMAND ${MSP430_LLC} -O2 -march=msp430 ${ir} -o ${ARG_OUTPUT}
        DEPENDS ${bitcode}
        COMMENT "MSP430 assembly of the whole program: ${stem}"
        VERBATIM)
endfunction()

# msp430_translate(INPUT file.s OUTPUT file.S): the MSP430 assembly into 8086 assembly.
function(msp430_translate)
    cmake_parse_arguments(ARG "" "INPUT;OUTPUT" "" ${ARGN})
    add_custom_command(
        OUTPUT ${ARG_OUTPUT}
        COMMAND msp430to8086 ${ARG_INPUT} ${ARG_OUTPUT}
        DEPENDS ${ARG_INPUT} msp430to8086
        COMMENT "Translating ${ARG_INPUT} into 8086 assembly"
        VERBATIM)
endfunction()
