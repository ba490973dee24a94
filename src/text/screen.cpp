/*
 * Reads and sets the Ctrl-Break flag, the screen's attribute and font, and the video mode or
 * border colour through DOS, the BIOS and the shared screen routines. The screen commands fetch
 * the old value before changing anything, since it is what they normally report.
 */
#include "text/screen.h"

#include "core/context.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/screen.h"
#include "platform/platform.h"
#include "core/dos.h"

namespace vok {

namespace {

constexpr uint8_t video = 0x10;

}  // namespace

uint8_t breakFlagCommand() {
    if (!context.hasPlainArg()) return numberResult(systemCall(0x21, 0x3300).dl());
    uint8_t flag = static_cast<uint8_t>(plainArgNumber());
    systemCall(0x21, 0x3301, flag);
    return numberResult(flag);
}

namespace {

// B reads the argument in the number syntax, BE as hexadecimal with or without its "$".
uint8_t attributeArgument() {
    if (!context.extendedMode) return static_cast<uint8_t>(plainArgNumber());
    uint16_t at = context.plainArg.start;
    if (tailAt(at) == '$') ++at;
    return static_cast<uint8_t>(parseHexNumber(at).value);
}

}  // namespace

uint8_t blankScreen() {
    // Has to come first: the attribute it returns is the fallback, the base of the exchange and
    // the usual result.
    uint8_t old = loadFont(context.waitValue);
    uint8_t attribute = old;
    // /A wins over the plain argument, and its 255 means exchanged colours, so attribute 255
    // itself can only come from the argument.
    if (context.attributeValue == 0xFF) {
        attribute = exchangedColours(old);
    } else if (context.attributeValue != 0) {
        attribute = context.attributeValue;
    } else if (context.hasPlainArg()) {
        attribute = attributeArgument();
    }
    clearScreen(attribute);
    uint8_t number = context.hasLocal(localFlag::x) ? screenRows() : old;
    if (context.extendedMode) appendResultHex(number);
    else setResultNumber(number);
    return number;
}

// The new value is (c1 - 48) or (c1 - 48) * 10 + (c2 - 48) in 8 bits, digits or not.
uint8_t videoCommand() {
    bool border = context.extendedMode != 0;
    uint8_t old = border ? systemCall(video, 0x1008).bh() : systemCall(video, 0x0F00).al();
    if (context.hasPlainArg()) {
        uint16_t at = context.plainArg.start;
        auto value = static_cast<uint8_t>(tailAt(at) - '0');
        // "13" gives 1 * 10 + 3 = 13, while "A" alone gives 65 - 48 = 17.
        if (context.plainArg.length >= 2) value = static_cast<uint8_t>(value * 10 + tailAt(at + 1) - '0');
        // The border colour goes in BH, the mode in AL under function 0.
        if (border) systemCall(video, 0x1001, 0, platform::pair(value, 0));
        else systemCall(video, value);
    }
    return numberResult(old);
}

}  // namespace vok
