# cmake -DTRANSLATOR=tool -DINPUT=file.s -DOUTPUT=file.S -DREFUSED=file -P translate.cmake
# The translator on a test image's assembly. A refusal does not stop the build: its message goes
# to REFUSED, OUTPUT becomes an empty 8086 file, and the image's tests fail with the message.
execute_process(COMMAND ${TRANSLATOR} ${INPUT} ${OUTPUT} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0)
    file(REMOVE ${REFUSED})
else()
    message(WARNING "msp430to8086 refused ${INPUT}:\n${errors}${output}")
    file(WRITE ${REFUSED} "${errors}${output}")
    file(WRITE ${OUTPUT} "        .code16\n")
endif()
