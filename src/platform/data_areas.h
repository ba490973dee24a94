// The fixed places where DOS and the BIOS keep what the programs read and write: the fields of
// a program segment prefix and of a memory control block, the BIOS data area and the ROM's
// identity bytes. Reached through the far-memory calls of platform.h (the program's own PSP
// also near, through ownPsp()).
#pragma once

#include <stdint.h>

namespace platform {

// Program segment prefix: offsets from its segment.
namespace psp {
constexpr uint16_t terminateCall = 0x00;  // INT 20h (CDh 20h), by which a PSP is known
constexpr uint16_t ctrlCSegment = 0x10;   // the segment of the INT 23h address saved at the start
constexpr uint16_t parent = 0x16;         // the parent's PSP segment
constexpr uint16_t environment = 0x2C;    // the environment block's segment
constexpr uint16_t firstFcb = 0x5C;       // the default FCBs, 16 bytes each: DOS parses the
constexpr uint16_t firstFcbName = 0x5D;   // first two words of the command line into them,
constexpr uint16_t secondFcb = 0x6C;      // the name 8 bytes behind the drive byte
constexpr uint16_t tailLength = 0x80;     // the command tail: its length byte, then its text
constexpr uint16_t tailText = 0x81;       // of at most 127 characters and a CR
}  // namespace psp

// Memory control block, the paragraph in front of the block it describes: offsets from its
// segment.
namespace mcb {
constexpr uint16_t type = 0x00;        // 'M', or 'Z' for the last block of the chain
constexpr uint16_t owner = 0x01;       // the PSP segment of the owner, 0 for a free block
constexpr uint16_t paragraphs = 0x03;  // the block's size
}  // namespace mcb

// The BIOS data area and the places near it.
namespace bios {
constexpr uint16_t dataSegment = 0x40;
constexpr uint16_t keyFlags = 0x17;       // shift and lock states (70h: the lock bits)
constexpr uint16_t keyTail = 0x1C;        // the keyboard ring's tail pointer,
constexpr uint16_t keyRing = 0x1E;        // and the ring of 16 key words
constexpr uint16_t keyRingEnd = 0x3E;
constexpr uint16_t ticks = 0x6C;          // timer ticks since midnight, 4 bytes
constexpr uint16_t breakFlag = 0x71;      // bit 7: Ctrl-Break was pressed
constexpr uint16_t resetFlag = 0x72;      // 1234h: the next restart is a warm one
constexpr uint16_t lastRow = 0x84;        // the screen's rows less one (EGA and later)
constexpr uint16_t printScreenSegment = 0x50;  // its byte 0: the print-screen status
constexpr uint16_t romSegment = 0xF000;
constexpr uint16_t romDate = 0xFFF5;   // 8 characters, mm/dd/yy
constexpr uint16_t romModel = 0xFFFE;  // the model byte
}  // namespace bios

// The text screen's memory on colour adapters, from B800:0000.
constexpr uint16_t colourTextSegment = 0xB800;

// The linear address of segment:offset, as a test or the fuzzer names a place in memory.
constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return (uint32_t{segment} << 4) + offset; }

}  // namespace platform
