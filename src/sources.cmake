# Source lists, shared by the DOS programs and the host build.
set(VOK_SOURCES
    ${PROJECT_SOURCE_DIR}/src/core/startup.cpp
    ${PROJECT_SOURCE_DIR}/src/core/commands.cpp
    ${PROJECT_SOURCE_DIR}/src/core/parser.cpp
    ${PROJECT_SOURCE_DIR}/src/core/result.cpp
    ${PROJECT_SOURCE_DIR}/src/core/output.cpp
    ${PROJECT_SOURCE_DIR}/src/core/environment.cpp
    ${PROJECT_SOURCE_DIR}/src/core/shell.cpp
    ${PROJECT_SOURCE_DIR}/src/core/sound.cpp
    ${PROJECT_SOURCE_DIR}/src/core/help.cpp
    ${PROJECT_SOURCE_DIR}/src/text/arithmetic.cpp)

set(SIM_SOURCES
    ${PROJECT_SOURCE_DIR}/src/platform/sim/machine.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/platform.cpp)
