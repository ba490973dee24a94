#include "system/files.h"

#include "core/context.h"
#include "core/datetime.h"
#include "core/dos.h"
#include "core/open_file.h"
#include "core/result.h"
#include "platform/platform.h"

namespace vok {

namespace {

using platform::Registers;

constexpr uint8_t backslash = '\\';

}  // namespace

// The level counts the path's backslashes, less one for a file and one for a drive's root. A
// name that is empty or ends in a backslash or colon gets a "." and, like a name ending in
// ".", names a directory.
uint8_t fullPathCommand() {
    char* path = fileName();
    uint8_t length = copyFileName(context.plainArg);
    char last = length == 0 ? ':' : path[length - 1];
    bool directory = last == '\\' || last == ':' || last == '.';
    if (last != '.' && directory) {
        path[length++] = '.';
        path[length] = '\0';
    }
    Registers& regs = clearedRegisters();
    regs.ax = 0x6000;
    result.text[0] = 0;  // a DOS without the call leaves the buffer as it was
    platform::interruptWithBuffers(regs, path, static_cast<uint16_t>(length + 1), result.text, 128);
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

uint8_t fileCommand() {
    OpenedFile file = openFileWithSizeOrExit(context.plainArg);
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
