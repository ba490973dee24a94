# The processor check is 8086 code: it assembles as it stands, and the assembler refuses it
# with any newer instruction added. cmake -DASM=compiler -DSOURCE=file -DWORK=dir -P this
set(instructions "movl %eax, %ecx" "pushw $1" "shlb $2, %al")
file(MAKE_DIRECTORY ${WORK})

function(assemble source expect_success)
    execute_process(COMMAND ${ASM} -m16 -c -DPROGRAM_NAME=VOK ${source} -o ${WORK}/check.o
        RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(expect_success AND NOT result EQUAL 0)
        message(FATAL_ERROR "${source} does not assemble:\n${errors}")
    elseif(NOT expect_success AND result EQUAL 0)
        message(FATAL_ERROR "${source} assembles with an instruction newer than the 8086")
    endif()
endfunction()

assemble(${SOURCE} TRUE)
file(READ ${SOURCE} text)
foreach(instruction IN LISTS instructions)
    file(WRITE ${WORK}/newer.S "${text}\n        .section .startup.check, \"ax\"\n        ${instruction}\n")
    assemble(${WORK}/newer.S FALSE)
endforeach()
