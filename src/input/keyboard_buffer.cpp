#include "input/keyboard_buffer.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/sound.h"
#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

using platform::bios::dataSegment;
using platform::bios::keyFlags;
constexpr uint8_t lockBits = 0x70;  // Scroll Lock, Num Lock, Caps Lock

// INT 16h 05h; false when the buffer is full.
bool storeKey(uint16_t keyWord) {
    platform::Registers& regs = clearedRegisters();
    regs.ax = 0x0500;
    regs.cx = keyWord;
    callWithRegisters(0x16);
    return regs.al() == 0;
}

// A number's key, unless it is 0; a full buffer only costs this key.
void storeNumber(uint16_t number, uint8_t& stored) {
    if (number == 0) return;
    if (storeKey(keyWordOf(number))) {
        ++stored;
    } else {
        playSound();
    }
}

}  // namespace

uint16_t keyWordOf(uint16_t number) {
    if (number < 256 || number >= 0x8000) return number;
    // 314 becomes 59 (003Bh), swapped to 3B00h: a scan code over a zero character, the form of an
    // extended key.
    uint16_t swapped = static_cast<uint16_t>(number - 255);
    return static_cast<uint16_t>(swapped << 8 | swapped >> 8);
}

uint8_t keyboardBufferCommand() {
    if (context.extendedMode != 0) {
        uint8_t flags = platform::peekByte(dataSegment, keyFlags);
        uint8_t old = flags & lockBits;
        platform::pokeByte(dataSegment, keyFlags,
                           static_cast<uint8_t>((flags & ~lockBits) | (context.waitValue & lockBits)));
        setResultNumber(old);
        return old;
    }
    uint8_t stored = 0;
    const uint8_t* text = context.text(context.quotedArg);
    for (uint16_t i = 0; i < context.quotedArg.length; ++i) {
        if (!storeKey(text[i])) {
            playSound();
            return stored;
        }
        ++stored;
    }
    storeNumber(plainArgNumber(), stored);
    storeNumber(context.waitValue, stored);
    return stored;
}

}  // namespace vok
