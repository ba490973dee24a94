#include "help/screen_file.h"

#include "core/dos.h"
#include "core/environment.h"
#include "help/screens.h"
#include "platform/platform.h"

namespace vok::help {

namespace {

using platform::peekByte;
using platform::Registers;

constexpr char programName[] = "\\VOK.EXE";
constexpr uint8_t pathVariable[] = {'P', 'A', 'T', 'H', '='};
constexpr uint16_t recordDistance[screenCount] = {distanceFromEnd(0), distanceFromEnd(1), distanceFromEnd(2)};

// INT 21h with AX, BX, CX and a buffer of ours at DS:DX, or without one DX as given and DS
// 0; gives AX, or 0 when DOS set the carry flag.
uint16_t fileCall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, void* buffer) {
    Registers& regs = clearedRegisters();
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    if (buffer != nullptr) {
        callWithBuffer(buffer);
    } else {
        callWithRegisters(0x21);
    }
    return regs.carry() ? 0 : regs.ax;
}

void refill(ScreenReader& reader) {
    reader.at = 0;
    reader.count = static_cast<uint8_t>(fileCall(0x3F00, reader.handle, sizeof reader.bytes, 0, reader.bytes));
}

}  // namespace

// The program file. From DOS 3 on its path follows the environment's variables and a count.
// DOS 2 does not say where the program came from: VOK.EXE in the current directory, then in
// each directory of PATH, as the shell searched for it.
uint16_t openProgramFile() {
    char name[80];
    OwnEnvironment environment = ownEnvironment();
    EnvironmentBlock block{environment.segment, 0, environment.end, 0};
    bool dos2 = majorOf(reportedDosVersion()) < 3;
    uint16_t at = static_cast<uint16_t>(block.end + 3);  // the list's end, the count
    if (dos2) {
        at = findVariable(block, pathVariable, sizeof pathVariable);
        uint16_t handle = fileCall(0x3D00, 0, 0, 0, const_cast<char*>(programName + 1));
        if (handle != 0) return handle;
    }
    while (at != 0) {
        uint8_t length = 0;
        char c;
        while ((c = static_cast<char>(peekByte(block.segment, at++))) != '\0' && (c != ';' || !dos2))
            if (length < sizeof name - sizeof programName) name[length++] = c;
        if (dos2 && length != 0) {
            uint8_t from = name[length - 1] == '\\' || name[length - 1] == ':';
            for (uint8_t i = from; i < sizeof programName - 1; ++i) name[length++] = programName[i];
        }
        name[length] = '\0';
        uint16_t handle = length != 0 ? fileCall(0x3D00, 0, 0, 0, name) : 0;
        if (handle != 0 || c == '\0') return handle;
    }
    return 0;
}

void closeProgramFile(uint16_t file) {
    if (file != 0) fileCall(0x3E00, file, 0, 0, nullptr);
}

void openScreen(ScreenReader& reader, uint16_t file, uint8_t screen) {
    reader.count = 0;
    reader.at = markerSize;
    reader.handle = file;
    if (file == 0) return;
    fileCall(0x4202, reader.handle, 0xFFFF, static_cast<uint16_t>(-recordDistance[screen]), nullptr);
    refill(reader);
    if (reader.bytes[0] != marker || reader.bytes[1] != '1' + screen) reader.count = 0;
    reader.at = markerSize;
}

uint8_t nextByte(ScreenReader& reader) {
    if (reader.at >= reader.count) {
        if (reader.count < sizeof reader.bytes) return 0;
        refill(reader);
        if (reader.count == 0) return 0;
    }
    return reader.bytes[reader.at++];
}

}  // namespace vok::help
