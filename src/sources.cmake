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
    ${PROJECT_SOURCE_DIR}/src/input/keys.cpp
    ${PROJECT_SOURCE_DIR}/src/input/string_input.cpp
    ${PROJECT_SOURCE_DIR}/src/input/keyboard_buffer.cpp
    ${PROJECT_SOURCE_DIR}/src/input/printer_restart.cpp
    ${PROJECT_SOURCE_DIR}/src/text/arithmetic.cpp
    ${PROJECT_SOURCE_DIR}/src/text/strings.cpp
    ${PROJECT_SOURCE_DIR}/src/text/datetime.cpp
    ${PROJECT_SOURCE_DIR}/src/text/screen.cpp
    ${PROJECT_SOURCE_DIR}/src/text/moving_text.cpp
    ${PROJECT_SOURCE_DIR}/src/system/calls.cpp
    ${PROJECT_SOURCE_DIR}/src/system/queries.cpp
    ${PROJECT_SOURCE_DIR}/src/system/files.cpp
    ${PROJECT_SOURCE_DIR}/src/system/disks.cpp
    ${PROJECT_SOURCE_DIR}/src/system/exec.cpp)

set(KIV_SOURCES ${PROJECT_SOURCE_DIR}/src/kiv/kiv.cpp)

set(SIM_SOURCES
    ${PROJECT_SOURCE_DIR}/src/platform/sim/machine.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/device.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/memory.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/processes.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/fcb_names.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/dos.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/children.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/video.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/breaks.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/keyboard.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/clock.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/calendar.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/speaker.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/multiplex.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/identity.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/files.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/diskettes.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/printer.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sim/platform.cpp)
