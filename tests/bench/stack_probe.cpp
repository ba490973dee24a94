// STK.COM: how deep a program's stack went. Its name is as long as VOK.EXE's, so that DOS puts
// both at the same segment (the environment copy before it has the same size).
//
//   STK F                fills its own segment from the end of its stack up with a pattern
//                        and ends without touching it again; run the program next
//   STK R TOP SIZE LABEL then writes "LABEL used" on standard output: the bytes below TOP
//                        (the program's initial SP) that are no longer the pattern, looked
//                        for in the SIZE bytes under TOP ("LABEL full" when all of them are;
//                        DOSBox and FreeDOS load an .EXE in whole 512-byte pages, so SIZE
//                        stops at the end of the last page); the deepest so far is kept in the
//                        BIOS's intra-application area at 40:F0h, STK F's segment at 40:F4h
//   STK M                writes "deepest N", the deepest since the first STK F
#include <stdint.h>

#include "../dos/text_line.h"
#include "platform/platform.h"

extern "C" char __stack_top[];

namespace {

constexpr uint16_t pattern = 0x5AA5;

TextLine line;

uint16_t offsetOf(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

uint16_t readNumber(const uint8_t*& at) {
    while (*at == ' ') ++at;
    uint16_t value = 0;
    while (*at >= '0' && *at <= '9') value = static_cast<uint16_t>(value * 10 + (*at++ - '0'));
    return value;
}

}  // namespace

// The bytes under top that are no longer the pattern, 0xFFFF when all size of them are.
uint16_t depth(uint16_t segment, uint16_t top, uint16_t size) {
    for (uint16_t offset = static_cast<uint16_t>(top - size); offset < top; offset += 2)
        if (platform::peekWord(segment, offset) != pattern) return offset == top - size ? 0xFFFF : top - offset;
    return 0;
}

extern "C" void stackProbeMain() {
    constexpr uint16_t bios = 0x40, deepest = 0xF0, mark = 0xF2, markValue = 0x4B53, filled = 0xF4;
    uint8_t* psp = platform::ownPsp();
    psp[0x81 + psp[0x80]] = 0;
    const uint8_t* at = psp + 0x81;
    while (*at == ' ') ++at;
    char mode = static_cast<char>(*at++ | 0x20);
    uint16_t segment = platform::ownSegment();
    if (platform::peekWord(bios, mark) != markValue) {
        platform::pokeWord(bios, mark, markValue);
        platform::pokeWord(bios, deepest, 0);
    }
    if (mode == 'f') {
        uint16_t from = static_cast<uint16_t>((offsetOf(__stack_top) + 16) & ~1u);
        for (uint16_t offset = from; offset < 0xFFF0; offset += 2) platform::pokeWord(segment, offset, pattern);
        platform::pokeWord(bios, filled, segment);
        platform::terminate(0);
    }
    if (mode == 'm') {
        line.put("deepest ");
        line.putNumber(platform::peekWord(bios, deepest));
    } else {
        uint16_t top = readNumber(at), size = readNumber(at);
        while (*at == ' ') ++at;
        line.put(reinterpret_cast<const char*>(at));
        line.put(" ");
        // The program ran where STK F was; a change of the environment's size since (the
        // variable the program set) may have put this run elsewhere.
        uint16_t used = depth(platform::peekWord(bios, filled), top, size);
        if (used == 0xFFFF) {
            line.put("full");
        } else {
            line.putNumber(used);
        }
        if (used > platform::peekWord(bios, deepest)) platform::pokeWord(bios, deepest, used);
    }
    line.put("\r\n");
    platform::Registers regs;
    regs.ax = 0x4000;
    regs.bx = 1;
    regs.cx = line.length;
    platform::interruptWithBuffer(regs, line.text);
    platform::terminate(0);
}
