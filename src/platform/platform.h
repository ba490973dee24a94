// The seam between the programs and the machine. Command code reaches DOS, the BIOS, far
// memory and the hardware only through these declarations. The real machine implements them
// in platform/dos, the simulated PC of the host tests in platform/sim.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

// Processor registers as the DOS and BIOS interfaces define them.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, es = 0, ds = 0;
    uint16_t flags = 0;

    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    bool carry() const { return (flags & 0x0001) != 0; }
    bool zero() const { return (flags & 0x0040) != 0; }
};

constexpr uint16_t carryFlag = 0x0001;
constexpr uint16_t zeroFlag = 0x0040;

// Both halves of a 16-bit register at once: (high << 8) | low.
constexpr uint16_t pair(uint8_t high, uint8_t low) { return static_cast<uint16_t>((high << 8) | low); }

// Software interrupt for services that pass registers only. Segment registers go in as given
// (0 is a valid value, so set DS and ES where the service reads them).
void interrupt(uint8_t number, Registers& regs);

// INT 21h for the functions that read or write a buffer of the program's own at DS:DX (09h,
// 0Ah, 1Ah, 38h, 39h-3Dh, 3Fh, 40h, 41h, 43h, 4Eh, 5Bh and the like). DS and DX are set here.
void interruptWithBuffer(Registers& regs, void* buffer);

// INT 21h for the functions that take buffers of the program's own at DS:SI and at ES:DI (47h,
// 60h): DS, SI, ES and DI are set here, a null buffer gives offset 0. The sizes say how many
// bytes the function may read or write there.
void interruptWithBuffers(Registers& regs, void* atSi, uint16_t siSize, void* atDi, uint16_t diSize);

// Far memory: any segment:offset of the first megabyte.
uint8_t peekByte(uint16_t segment, uint16_t offset);
uint16_t peekWord(uint16_t segment, uint16_t offset);
void pokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void pokeWord(uint16_t segment, uint16_t offset, uint16_t value);
// The offset of the first of count bytes from segment:offset that equals value, or
// offset + count when none does (one string instruction on the real machine). The range must
// stay inside the segment: offset + count < 10000h.
uint16_t scanForByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value);

// I/O ports.
uint8_t inPort(uint16_t port);
void outPort(uint16_t port, uint8_t value);

// The processor's own behaviour, which tells its generations apart.
// An 8-bit shift of 1 by CL = 32 that leaves the zero flag set: the 8086 and 8088 do not mask
// the count to 5 bits.
bool shiftCountUnmasked();
// FLAGS bit 14 (nested task) reads back as set after it was set: an 80386 or later keeps it,
// the 80186 and 80188 read bits 12 to 15 as 1, the 80286 clears it in real mode. The flags are
// left as they were.
bool nestedTaskFlagKept();

// The program's own program segment prefix (256 bytes) and its segment, so that the same
// bytes can be reached near (ownPsp()[i]) and far (ownSegment():i).
uint8_t* ownPsp();
uint16_t ownSegment();
// The offset in ownSegment() of a place in the program's own PSP (its command tail, say), for
// the calls that take a far address.
uint16_t ownOffset(const void* place);
// The paragraphs from the PSP to the top of the program's stack: all the memory it needs, so
// that INT 21h 4Ah can give the rest of its block back.
uint16_t ownParagraphs();
// INT 21h 4Ah: the program's block cut to ownParagraphs(), so that a child gets the rest; DOS
// rounds the load image up to whole 512-byte pages. AX and the carry flag are DOS's.
inline void shrinkOwnBlock(Registers& regs) {
    regs.ax = 0x4A00;
    regs.es = ownSegment();
    regs.bx = ownParagraphs();
    interrupt(0x21, regs);
}

// INT 21h AX=4B00h, load and execute. The block's far pointers name the child's command tail
// and FCBs; the program name is ASCIIZ. On return AX and the carry flag are DOS's; the
// program's stack and data addressing are intact whatever the DOS version.
struct ExecParameterBlock {
    uint16_t environmentSegment;
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
};
void execProgram(const char* programName, ExecParameterBlock& block, Registers& regs);

// The Ctrl-Break guard: two interrupt handlers in the program's own segment and the data they
// share with the program. The INT 1Bh handler sets breakSeen and returns at once. The INT 23h
// handler puts savedBreakVector back into INT 1Bh and jumps to savedCtrlCVector, so that DOS
// cannot end the program on a Ctrl-C with the INT 1Bh handler still in place. The program
// saves the vectors before it points INT 23h and INT 1Bh at the handlers.
struct FarPointer {
    uint16_t offset, segment;
};
struct BreakGuard {
    FarPointer savedBreakVector;  // INT 1Bh
    FarPointer savedCtrlCVector;  // INT 23h
    volatile uint8_t breakSeen;   // 0 at start; set only by the INT 1Bh handler
};
BreakGuard& breakGuard();
uint16_t breakHandlerOffset();  // for INT 1Bh
uint16_t ctrlCHandlerOffset();  // for INT 23h

// Process end: INT 21h function 4Ch with an exit code, or the plain INT 20h of DOS 1.
[[noreturn]] void terminate(uint8_t exitCode);
[[noreturn]] void terminatePlain();
// The jump to the reset entry F000:FFF0: the machine starts again as the flag at 40:72h says.
[[noreturn]] void restart();

}  // namespace platform
