#include "core/open_file.h"

#include "core/dos.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/run.h"
#include "platform/platform.h"

namespace vok {

namespace {

using platform::Registers;

constexpr uint8_t backslash = '\\';
constexpr uint8_t nameOffset = 128;  // the longest name, its "." and its zero fit behind it
static_assert(sizeof result.text - nameOffset >= commandTailCapacity - 2 + 2);

// A DOS call on the name; the carry flag gives the error code, else 0.
uint16_t callOnName(uint16_t ax, Registers& regs) {
    regs.ax = ax;
    callWithBuffer(fileName());
    return regs.carry() ? regs.ax : 0;
}

}  // namespace

char* fileName() { return reinterpret_cast<char*>(result.text + nameOffset); }

uint8_t copyFileName(const Argument& name) {
    char* path = fileName();
    uint8_t length = static_cast<uint8_t>(name.length);
    for (uint8_t i = 0; i < length; ++i)
        path[i] = static_cast<char>(tailAt(static_cast<uint16_t>(name.start + i)));
    path[length] = '\0';
    return length;
}

OpenedFile openFileWithSizeOrExit(const Argument& name) {
    if (name.length == 0) invalidCommandExit();  // no name, as hasPlainArg() has it
    char* path = fileName();
    uint8_t length = copyFileName(name);
    if (length > 0 && path[length - 1] == backslash) {
        uint8_t before = tailAt(static_cast<uint16_t>(name.start + length - 2));
        if (before != ':' && before != blank) path[length - 1] = '\0';
    }
    Registers& regs = clearedRegisters();
    uint16_t error = callOnName(0x3D00, regs);
    if (error == 0) {
        uint16_t handle = regs.ax;
        const Registers& end = systemCall(0x21, 0x4202, 0, handle);
        uint32_t size = uint32_t{end.dx} << 16 | end.ax;
        systemCall(0x21, 0x4200, 0, handle);
        return {0, handle, size};
    }
    if (error == 5) {
        error = callOnName(0x4300, regs);
        if (error == 0 && (regs.cx & 0x10) != 0) return {0, noHandle, 0};
        if (error == 0) error = 5;
    }
    return {error, noHandle, 0};
}

}  // namespace vok
