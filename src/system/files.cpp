#include "system/files.h"

#include "core/parser.h"
#include "core/result.h"
#include "core/run.h"
#include "core/sound.h"
#include "platform/platform.h"
#include "system/calls.h"

namespace vok {

uint16_t bufferSegment;

namespace {

using platform::Registers;

constexpr uint8_t backslash = '\\';

// A name from the command line as DOS takes it: ASCIIZ, with room for an appended ".".
char path[commandTailCapacity + 2];

uint8_t copyName(const Argument& name) {
    uint8_t length = static_cast<uint8_t>(name.length);
    for (uint8_t i = 0; i < length; ++i)
        path[i] = static_cast<char>(tailAt(static_cast<uint16_t>(name.start + i)));
    path[length] = '\0';
    return length;
}

// A DOS call on the name in path; the carry flag gives the error code, else 0.
uint16_t callOnPath(uint16_t ax, Registers& regs) {
    regs.ax = ax;
    platform::interruptWithBuffer(0x21, regs, path);
    return regs.carry() ? regs.ax : 0;
}

// FP: the canonical path; the level counts its backslashes, less one for a file and one for
// a drive's root. A name that is empty or ends in a backslash or colon gets a "." and, like a
// name ending in ".", names a directory.
uint8_t fullPath() {
    uint8_t length = copyName(context.plainArg);
    char last = length == 0 ? ':' : path[length - 1];
    bool directory = last == '\\' || last == ':' || last == '.';
    if (last != '.' && directory) {
        path[length++] = '.';
        path[length] = '\0';
    }
    Registers regs;
    regs.ax = 0x6000;
    result.text[0] = 0;  // a DOS without the call leaves the buffer as it was
    platform::interruptWithBuffers(0x21, regs, path, static_cast<uint16_t>(length + 1), result.text, 128);
    if (regs.carry()) return emptyResult();
    uint8_t level = 0;
    uint8_t n = 0;
    while (n < 128 && result.text[n] != 0) {
        if (result.text[n] == backslash) ++level;
        ++n;
    }
    result.start = 0;
    result.length = n;
    if (n == 0) return 0;
    if (!directory) --level;
    if (n <= 3) --level;
    return level;
}

}  // namespace

OpenedFile openFileWithSize(const Argument& name) {
    if (name.length == 0) invalidCommandExit();  // no name, as hasPlainArg() has it
    uint8_t length = copyName(name);
    if (length > 0 && path[length - 1] == backslash) {
        uint8_t before = tailAt(static_cast<uint16_t>(name.start + length - 2));
        if (before != ':' && before != blank) path[length - 1] = '\0';
    }
    Registers regs;
    uint16_t error = callOnPath(0x3D00, regs);
    if (error == 0) {
        uint16_t handle = regs.ax;
        const Registers& end = systemCall(0x21, 0x4202, 0, handle);
        uint32_t size = uint32_t{end.dx} << 16 | end.ax;
        systemCall(0x21, 0x4200, 0, handle);
        return {0, handle, size};
    }
    if (error == 5) {
        error = callOnPath(0x4300, regs);
        if (error == 0 && (regs.cx & 0x10) != 0) return {0, noHandle, 0};
        if (error == 0) error = 5;
    }
    return {error, noHandle, 0};
}

void allocateBuffer(uint16_t paragraphs) {
    const Registers& regs = systemCall(0x21, 0x4800, 0, paragraphs);
    if (regs.carry()) {
        playSound();
        platform::terminate(0);
    }
    bufferSegment = regs.ax;
}

DateTime unpackFileDateTime(uint16_t date, uint16_t time) {
    return {static_cast<uint16_t>(1980 + (date >> 9)), static_cast<uint8_t>((date >> 5) & 0x0F),
            static_cast<uint8_t>(date & 0x1F),         0,
            static_cast<uint8_t>(time >> 11),          static_cast<uint8_t>((time >> 5) & 0x3F),
            static_cast<uint8_t>(2 * (time & 0x1F)),   0};
}

uint8_t fileCommand() {
    if (context.secondLetter == 'P') return fullPath();
    OpenedFile file = openFileWithSize(context.plainArg);
    if (file.error != 0) {
        emptyResult();
        return static_cast<uint8_t>(file.error);
    }
    const bool dateForm = context.hasLocal(localFlag::e);
    if (file.size == 0) {
        if (dateForm) return emptyResult();
        return static_cast<uint8_t>(setResultNumber(0));
    }
    if (dateForm) {
        const Registers& stamp = systemCall(0x21, 0x5700, 0, file.handle);
        const uint16_t date = stamp.dx;
        if (!context.hasLocal(localFlag::breakAllowed)) {  // /C: the packed date
            setResultNumber(date);
            return date & 0x1F;
        }
        DateTime when = unpackFileDateTime(date, stamp.cx);
        return formatDateTime(context.waitValue < 2 ? 2 : context.waitValue, when,
                              DateTimeEntry::afterWeekday);
    }
    uint32_t count = context.attributeValue != 0 ? file.size : file.size / 1024 + 1;
    if (context.hasLocal(localFlag::x)) {
        clearResult();
        appendResultHex(file.size);
    } else {
        setResultNumber(count);
    }
    return scaleExitCode(count, 0);
}

}  // namespace vok
