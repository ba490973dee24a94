#include "text/strings.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/environment.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "platform/platform.h"

namespace vok {

namespace {

// "&NAME": the value of NAME (exact case) in the parent's block, or with /M the primary's. The
// result goes to the parent's block whatever was read.
void variableSource() {
    // The name runs from behind the "&" to the closing quote; with its "=" it waits in the
    // result's text, which the value then replaces.
    uint8_t* name = result.text;
    uint8_t nameLength = static_cast<uint8_t>(context.quotedArg.length);
    __builtin_memcpy(name, context.text(context.quotedArg) + 1, nameLength - 1);
    name[nameLength - 1] = '=';
    result.parentBlock = true;
    EnvironmentBlock block;
    if (!locateEnvironmentOrExit(context.hasLocal(localFlag::m), block)) return;
    uint16_t value = findVariable(block, name, nameLength);
    if (value == 0) return;
    uint16_t end = platform::scanForByte(block.segment, value, static_cast<uint16_t>(block.end - value), 0);
    // A value beyond 255 characters gives its first 255.
    setResultText(block.segment, value, static_cast<uint16_t>(end - value));
}

bool standardInputIsConsole() {
    const platform::Registers& regs = systemCall(0x21, 0x4400);  // IOCTL: device information of handle 0
    return !regs.carry() && (regs.dx & 0x81) == 0x81;  // a device, the console input
}

// ZE: one line straight into the result buffer; the CR that ends it is not counted. From the
// console by DOS buffered input, which does the line editing and the echo. From a file, a
// pipe or another device by one handle read, since buffered input would wait for ever at the
// end of the input: the line ends at CR, LF, Ctrl-Z, NUL or that end, and is echoed with a CR
// as buffered input echoes it.
void lineSource() {
    showPrompt();
    // Each call's registers are set after the device check, which leaves the record as DOS
    // returned it.
    platform::Registers& regs = registers;
    if (standardInputIsConsole()) {
        result.capacity = 255;
        regs.ax = 0x0A00;
        callWithBuffer(&result);
    } else {
        regs.ax = 0x3F00;
        regs.bx = 0;    // standard input
        regs.cx = 254;  // as many as buffered input takes
        callWithBuffer(result.text);
        const uint8_t count = regs.carry() ? 0 : regs.al();
        uint8_t length = 0;
        for (uint8_t c; length < count && (c = result.text[length]) != carriageReturn && c != lineFeed &&
                        c != 0x1A && c != 0;)
            ++length;
        result.length = length;
        writeHandle(standardOutputHandle, result.text, length);
        writeCharacter(carriageReturn);
    }
    newLineDos();
}

// Skips the first `skip` characters, or with /X keeps the last `skip`; /W caps the length;
// then the trims. The exit code is the length, or the character's code when /W1 leaves one
// character (/A: that code as the value).
uint8_t cutResult(uint16_t skip) {
    uint8_t length = result.length;
    if (length == 0 || skip >= length) {
        result.length = 0;
        return 0;
    }
    if (context.hasLocal(localFlag::x)) {
        result.start = static_cast<uint8_t>(result.start + length - skip);
        result.length = static_cast<uint8_t>(skip);
    } else {
        result.start = static_cast<uint8_t>(result.start + skip);
        result.length = static_cast<uint8_t>(length - skip);
    }
    uint16_t most = context.waitValue;
    if (most != 0 && most < result.length) result.length = static_cast<uint8_t>(most);
    trimResult();
    if (result.length == 1 && most == 1) {
        uint8_t code = result.text[result.start];
        if (context.attributeValue != 0) setResultNumber(code);
        return code;
    }
    return result.length;
}

}  // namespace

uint8_t stringCommand() {
    const Argument& quoted = context.quotedArg;
    if (context.extendedMode != 0) {
        lineSource();
    } else if (quoted.length != 0 && *context.text(quoted) == '&') {
        variableSource();
    } else {
        setResultTextFromQuoted(0, quoted.length);
    }
    return cutResult(plainArgNumber());
}

uint8_t inStringCommand() {
    const uint16_t q = context.quotedArg.length;
    const uint16_t p = context.plainArg.length;
    if (p == 0) return static_cast<uint8_t>(setResultNumber(q));
    const uint16_t w = context.waitValue;
    const bool backward = context.hasLocal(localFlag::x);
    if (w < q && p <= q - w) {
        // Both directions scan Q - w places: forward from offset w, backward from Q - 1 - w
        // down; a match never runs past the end of the string.
        const uint16_t base = platform::ownOffset(context.text(context.quotedArg));
        const uint8_t* pattern = context.text(context.plainArg);
        PatternMatch match = findPattern(pattern[0], pattern + 1, static_cast<uint16_t>(p - 1),
                                         platform::ownSegment(), static_cast<uint16_t>(backward ? base : base + w),
                                         static_cast<uint16_t>(q - w), static_cast<uint16_t>(base + q), backward);
        if (match.found) {
            const uint16_t i = static_cast<uint16_t>(match.afterHit - 1 - base);
            if (context.extendedMode == 0) return static_cast<uint8_t>(setResultNumber(i + 1u));
            if (backward) {
                setResultTextFromQuoted(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(q - i - 1));
            } else {
                setResultTextFromQuoted(w, static_cast<uint16_t>(i - w));
            }
            return trimResult();
        }
    }
    return static_cast<uint8_t>(setResultNumber(0));
}

}  // namespace vok
