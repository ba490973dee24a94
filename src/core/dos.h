// DOS and BIOS calls that several commands make: the call with a shared register record, the
// DOS version, and DOS memory blocks.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace vok {

// The register record the program's calls share: one static record costs less at each call
// site than a record of its own on the stack. Every call below fills it (systemCall and
// callInterrupt clear it first), and the references that systemCall and clearedRegisters
// give are this record. So it holds what the last call returned only until the next call,
// wherever that is made: read what a call returned before calling anything that may make
// another, and set every register a call takes after the last call before it; a value that
// must outlive a call is copied out.
extern platform::Registers registers;
void clearRegisters();
// The shared record, cleared for a call that sets more registers than systemCall takes.
inline platform::Registers& clearedRegisters() {
    clearRegisters();
    return registers;
}

// The interrupt called with the shared record as the caller set it.
void callWithRegisters(uint8_t number);
// INT 21h with the shared record as the caller set it and a buffer of the program's own at DS:DX.
void callWithBuffer(void* buffer);

// Calls the interrupt in bits 16 to 23 with AX in bits 0 to 15, DX and BX, the other registers
// 0: one argument less to load at each call site, and none on the stack.
void callInterrupt(uint32_t numberAndAx, uint16_t dx, uint16_t bx);
// Calls the interrupt with these registers, the others 0, and gives the record it returned.
// Most calls pass no more than AX, DX and BX.
inline const platform::Registers& systemCall(uint8_t number, uint16_t ax, uint16_t dx = 0, uint16_t bx = 0) {
    callInterrupt(uint32_t{number} << 16 | ax, dx, bx);
    return registers;
}

// A DOS version as the calls give it: the major number in the low byte, the minor in the high.
constexpr uint8_t majorOf(uint16_t version) { return static_cast<uint8_t>(version); }
constexpr uint8_t minorOf(uint16_t version) { return static_cast<uint8_t>(version >> 8); }
// INT 21h 3000h: the version DOS reports (DOS 1: major 0).
uint16_t reportedDosVersion();
// INT 21h 3306h: the true version from DOS 5 on; 0 from a DOS without the call.
uint16_t trueDosVersion();

// The program's own environment copy (the segment in its PSP) and the offset of the zero byte
// that ends its list of variables; from DOS 3 on the program's path follows 3 bytes later,
// behind a count word.
struct OwnEnvironment {
    uint16_t segment;
    uint16_t end;
};
OwnEnvironment ownEnvironment();

// The segment of the block allocateBufferOrExit obtained last.
extern uint16_t bufferSegment;
// A DOS block of this many paragraphs into bufferSegment; without one the run ends
// (noBufferExit).
void allocateBufferOrExit(uint16_t paragraphs);

}  // namespace vok
