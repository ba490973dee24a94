# DOS programs: the same g++ with real-mode flags, linked by our tiny-model script, then made
# into an .EXE or .COM by mkdosexe. They land in ${CMAKE_BINARY_DIR}/dos.

# Code generation: used when compiling and again when linking, because with link-time
# optimisation the code is generated at the link and must get the same target flags there.
# For size (each measured on VOK.EXE and CAPTURE.COM, see the commit messages):
#   -flto                         the whole program optimised at once, at -Os
#   -flto-partition=one           and generated as one unit however large it grows (by default
#                                 GCC splits a larger program into several)
#   -mpreferred-stack-boundary=2  4-byte stack alignment, no realigning of frames
#   -mregparm=3                   arguments in EAX, EDX, ECX, for every function; the assembly
#                                 entry points (interrupt.S) and the compiler-called memcpy,
#                                 memset, memmove, memcmp (runtime.cpp) use the same convention
#   -malign-data=abi              no 32-byte alignment of arrays and larger objects
#   -fomit-frame-pointer          -Os on i386 keeps EBP as a frame pointer (EBP-relative
#                                 operands are a byte shorter than ESP-relative ones); freeing
#                                 the register saves more
#   -fno-jump-tables              a switch as compares: its table has 4-byte entries in 16-bit
#                                 code and costs more than the compares it saves
#   -mrtd                         a function with arguments on the stack pops them itself
#                                 (RET n), not each call site (only functions with more than
#                                 three arguments have any; the assembly entry points have none)
#   -fno-tree-loop-im             no loop-invariant motion on trees, -fno-caller-saves no
#   -fno-caller-saves             saving of registers around calls to keep a value in a
#   -fno-tree-ch                  call-clobbered one, no loop header copying: each smaller,
#                                 each measured on the bench lines, none of them dearer
#   -fno-if-conversion            no if-conversion (branches stay branches), small functions
#   -fno-inline-small-functions   inlined only where called once or declared inline, no code
#   -fno-code-hoisting            hoisting: the three together 72 bytes smaller (a 512-byte
#                                 page less to load) and no bench line dearer; the first alone
#                                 made one line a cycle dearer, the second alone six, and the
#                                 third, which alone does not shrink the image, takes that back
#   -fno-expensive-optimizations  without the costlier CSE and register-allocation passes,
#   -fno-tree-coalesce-vars       without coalescing user variables into one register: each
#                                 alone 115 to 133 bytes smaller, still a page too long; together
#                                 246 bytes smaller and a 512-byte page less to load, for up to
#                                 21 cycles more a bench line (F; R 5 seven)
set(DOS_CODEGEN_FLAGS
    -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector -fno-threadsafe-statics
    -mgeneral-regs-only -fno-delete-null-pointer-checks -ffunction-sections -fdata-sections
    -flto -flto-partition=one -mpreferred-stack-boundary=2 -mregparm=3 -malign-data=abi
    -fomit-frame-pointer -fno-jump-tables -mrtd -fno-tree-loop-im -fno-caller-saves -fno-tree-ch
    -fno-if-conversion -fno-inline-small-functions -fno-code-hoisting -fno-expensive-optimizations
    -fno-tree-coalesce-vars)
set(DOS_CXX_FLAGS ${DOS_CODEGEN_FLAGS} -std=c++20 -Wall -Wextra)
set(DOS_PROCESSOR_CHECK ${PROJECT_SOURCE_DIR}/src/platform/dos/processor_check.S)
set(DOS_PLATFORM_SOURCES
    ${DOS_PROCESSOR_CHECK}
    ${PROJECT_SOURCE_DIR}/src/platform/dos/startup.S
    ${PROJECT_SOURCE_DIR}/src/platform/dos/interrupt.S
    ${PROJECT_SOURCE_DIR}/src/platform/dos/break_guard.S
    ${PROJECT_SOURCE_DIR}/src/platform/dos/platform.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/dos/runtime.cpp)
set(DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/platform/dos/tiny.ld)
set(DOS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/dos)

# add_dos_program(NAME FORMAT exe|com OUTPUT FILE.EXT ENTRY function STACK bytes
#                 [TRAILER file] SOURCES ...)
# ENTRY is the extern "C" function that the start-up code calls. An .EXE's TRAILER goes behind
# its load module, in the file but not in memory.
function(add_dos_program name)
    cmake_parse_arguments(ARG "" "FORMAT;OUTPUT;ENTRY;STACK;TRAILER" "SOURCES" ${ARGN})
    set(elf ${name}_elf)
    add_executable(${elf} ${ARG_SOURCES} ${DOS_PLATFORM_SOURCES})
    target_include_directories(${elf} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    get_filename_component(program_name ${ARG_OUTPUT} NAME_WE)
    # the processor check's message names the program
    target_compile_definitions(${elf} PRIVATE $<$<COMPILE_LANGUAGE:ASM>:PROGRAM_NAME=${program_name}>)
    target_compile_options(${elf} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_FLAGS}>
        $<$<COMPILE_LANGUAGE:ASM>:-m16>)
    target_link_options(${elf} PRIVATE ${DOS_CODEGEN_FLAGS}
        -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments
        -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--defsym=__stack_size=${ARG_STACK}
        -Wl,--defsym=programMain=${ARG_ENTRY} -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    set_target_properties(${elf} PROPERTIES LINK_DEPENDS ${DOS_LINKER_SCRIPT} SUFFIX .elf)
    set(output ${DOS_OUTPUT_DIR}/${ARG_OUTPUT})
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
        COMMAND mkdosexe ${ARG_FORMAT} $<TARGET_FILE:${elf}> ${output} ${ARG_TRAILER}
        DEPENDS ${elf} mkdosexe ${ARG_TRAILER}
        COMMENT "Making ${ARG_OUTPUT}")
    add_custom_target(${name} ALL DEPENDS ${output})
endfunction()
