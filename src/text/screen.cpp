#include "text/screen.h"

#include "core/context.h"
#include "core/parser.h"
#include "core/result.h"
#include "platform/platform.h"
#include "system/calls.h"

namespace vok {

namespace {

constexpr uint8_t video = 0x10;
constexpr uint8_t normalRows = 25;

uint8_t numberResult(uint8_t value) {
    setResultNumber(value);
    return value;
}

// The Ctrl-Break checking flag: read, or set and reported as set.
uint8_t breakFlag() {
    if (!context.hasPlainArg()) return numberResult(systemCall(0x21, 0x3300).dl());
    uint8_t flag = static_cast<uint8_t>(plainArgNumber());
    systemCall(0x21, 0x3301, flag);
    return numberResult(flag);
}

// B reads the argument in the number syntax, BE as hexadecimal with or without its "$".
uint8_t attributeArgument() {
    if (!context.extendedMode) return static_cast<uint8_t>(plainArgNumber());
    uint16_t at = context.plainArg.start;
    if (tailAt(at) == '$') ++at;
    return static_cast<uint8_t>(parseHexNumber(at).value);
}

}  // namespace

void blankWindow(uint16_t topLeft, uint8_t attribute) {
    platform::Registers regs;
    regs.ax = 0x0600;
    regs.bx = platform::pair(attribute, 0);
    regs.cx = topLeft;
    regs.dx = platform::pair(static_cast<uint8_t>(normalRows - 1 + context.extraRows), 79);
    platform::interrupt(video, regs);
}

uint8_t blankScreen() {
    auto font = static_cast<int16_t>(context.waitValue);
    if (font != 0) systemCall(video, font <= 25 ? 0x1111 : 0x1112);
    uint8_t lastRow = platform::peekByte(0x40, 0x84);
    if (lastRow >= normalRows) context.extraRows = static_cast<uint8_t>(lastRow - (normalRows - 1));
    uint8_t old = systemCall(video, 0x0800).ah();
    uint8_t attribute = old;
    if (context.attributeValue == 0xFF) {
        attribute = static_cast<uint8_t>(((old << 4) | (old >> 4)) & 0x77);
    } else if (context.attributeValue != 0) {
        attribute = context.attributeValue;
    } else if (context.hasPlainArg()) {
        attribute = attributeArgument();
    }
    context.attributeValue = attribute;
    systemCall(video, 0x0200);
    blankWindow(0, attribute);
    uint8_t number = context.hasLocal(localFlag::x) ? static_cast<uint8_t>(normalRows + context.extraRows) : old;
    if (context.extendedMode) appendResultHex(number);
    else setResultNumber(number);
    return number;
}

uint8_t blankScreenCommand() { return context.secondLetter == 'R' ? breakFlag() : blankScreen(); }

// The new value is (c1 - 48) or (c1 - 48) * 10 + (c2 - 48) in 8 bits, digits or not.
uint8_t videoCommand() {
    bool border = context.extendedMode != 0;
    uint8_t old = border ? systemCall(video, 0x1008).bh() : systemCall(video, 0x0F00).al();
    if (context.hasPlainArg()) {
        uint16_t at = context.plainArg.start;
        auto value = static_cast<uint8_t>(tailAt(at) - '0');
        if (context.plainArg.length >= 2) value = static_cast<uint8_t>(value * 10 + tailAt(at + 1) - '0');
        if (border) systemCall(video, 0x1001, 0, platform::pair(value, 0));
        else systemCall(video, value);
    }
    return numberResult(old);
}

}  // namespace vok
