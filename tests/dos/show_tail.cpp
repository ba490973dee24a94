// SHOWTAIL.COM: a child for X. Writes its command tail and the names of its two FCBs to
// standard output as "[tail] [fcb1] [fcb2]" (the FCBs' drive byte as a digit, then the 11 name
// characters) and ends with the tail's length as its return code.
#include <stdint.h>

#include "platform/platform.h"

namespace {

char text[160];
uint8_t length;

void put(uint8_t c) { text[length++] = static_cast<char>(c); }

void putBracketed(const uint8_t* bytes, uint8_t count) {
    put('[');
    for (uint8_t i = 0; i < count; ++i)
        put(bytes[i]);
    put(']');
}

}  // namespace

extern "C" void showTailMain() {
    const uint8_t* psp = platform::ownPsp();
    uint8_t tailLength = psp[0x80];
    if (tailLength > 127) tailLength = 127;
    putBracketed(psp + 0x81, tailLength);
    for (uint16_t fcb = 0x5C; fcb <= 0x6C; fcb += 0x10) {
        put(' ');
        put('[');
        put(static_cast<uint8_t>('0' + psp[fcb]));
        for (uint8_t i = 1; i < 12; ++i)
            put(psp[fcb + i]);
        put(']');
    }
    platform::Registers regs;
    regs.ax = 0x4000;
    regs.bx = 1;
    regs.cx = length;
    platform::interruptWithBuffer(regs, text);
    platform::terminate(tailLength);
}
