// See case_platform.h. What the product cases never reach does nothing, or fails as DOS does
// for a function it does not know.
#include "case_platform.h"

#include "platform/platform.h"

// Backs the platform calls with one 256-byte array and a DOS that answers a single request. Word
// reads, word writes and scans go through peekByte and pokeByte, which reach the array only under
// its own segment number: elsewhere reads give 0 and writes are dropped. The country record is
// built from caseDateOrder at the moment of the call, so a case sets it before running the
// product's code.
uint8_t caseDateOrder = 0;

namespace platform {

namespace {

uint8_t psp[256];
constexpr uint16_t pspSegment = 0x1234;  // any value: the cases compare no segments

void unknownFunction(Registers& regs) {
    regs.ax = 1;  // DOS: invalid function
    regs.flags |= carryFlag;
}

}  // namespace

void interrupt(uint8_t, Registers& regs) { unknownFunction(regs); }

// Three bytes of the record are written; the rest of the buffer keeps what the caller put there.
void interruptWithBuffer(Registers& regs, void* buffer) {
    if (regs.ax != 0x3800) return unknownFunction(regs);
    auto* record = static_cast<uint8_t*>(buffer);
    record[0] = caseDateOrder;
    record[0x0B] = caseDateOrder == 2 ? '-' : '.';
    record[0x0D] = ':';
    regs.bx = 49;
    // Carry set means failure, as in unknownFunction, so success has to clear a bit left from
    // before.
    regs.flags &= static_cast<uint16_t>(~carryFlag);
}

void interruptWithBuffers(Registers& regs, void*, uint16_t, void*, uint16_t) {
    unknownFunction(regs);
}

uint8_t peekByte(uint16_t segment, uint16_t offset) {
    return segment == pspSegment && offset < sizeof psp ? psp[offset] : 0;
}
uint16_t peekWord(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(peekByte(segment, offset) |
                                 peekByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}
void pokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    if (segment == pspSegment && offset < sizeof psp) psp[offset] = value;
}
void pokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    pokeByte(segment, offset, static_cast<uint8_t>(value));
    pokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}
// Without a match the result is offset + count, one past the last byte looked at; a count of 0
// gives offset back.
uint16_t scanForByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    for (; count != 0; --count, ++offset)
        if (peekByte(segment, offset) == value) break;
    return offset;
}

uint8_t inPort(uint16_t) { return 0xFF; }
void outPort(uint16_t, uint8_t) {}
bool shiftCountUnmasked() { return true; }
bool nestedTaskFlagKept() { return false; }

uint8_t* ownPsp() { return psp; }
uint16_t ownSegment() { return pspSegment; }
uint16_t ownOffset(const void* place) { return static_cast<uint16_t>(static_cast<const uint8_t*>(place) - psp); }
uint16_t ownParagraphs() { return 0x1000; }

void execProgram(const char*, ExecParameterBlock&, Registers& regs) { unknownFunction(regs); }

BreakGuard& breakGuard() {
    static BreakGuard guard;
    return guard;
}
uint16_t breakHandlerOffset() { return 0; }
uint16_t ctrlCHandlerOffset() { return 0; }

void terminate(uint8_t) {
    for (;;) {
    }
}
void terminatePlain() {
    for (;;) {
    }
}
void restart() {
    for (;;) {
    }
}

}  // namespace platform
