# cmake -DTRANSLATOR=... -DFIXTURE=case.s -DOUTPUT=dir -P check_refusal.cmake
# The fixture's first line "; expect: LINE: message" is the refusal the translator must give,
# as FIXTURE:LINE: message with a non-zero exit status and no output file.
file(READ ${FIXTURE} content)
string(REGEX MATCH "^; expect: ([^\n]*)" first "${content}")
set(expected "${CMAKE_MATCH_1}")
get_filename_component(name ${FIXTURE} NAME)
set(output ${OUTPUT}/${name}.S)
execute_process(COMMAND ${TRANSLATOR} ${name} ${output}
                WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
                RESULT_VARIABLE status ERROR_VARIABLE message)
string(STRIP "${message}" message)
if(status EQUAL 0 OR EXISTS ${output})
    message(FATAL_ERROR "${name} was translated; expected the refusal ${name}:${expected}")
endif()
if(NOT message STREQUAL "${name}:${expected}")
    message(FATAL_ERROR "refusal '${message}', expected '${name}:${expected}'")
endif()
