// BENCH.COM: the DOS side of the cost bench. Each run appends one line to BENCH.TXT.
//
//   BENCH I LABEL      switches timer channel 0 to mode 2, whose counter counts down once per
//                      tick instead of twice, stamps as T does, and stays resident with an
//                      INT 13h hook that counts the sectors read (disk_counter.S); run it once
//                      first.
//   BENCH T LABEL      "T LABEL ticks count sectors": the BIOS tick count and timer channel 0's
//                      down-counter, read together, so that the host gets the time in timer
//                      clocks (ticks * 65536 + 65536 - count), and the hook's count of sectors
//                      read through INT 13h (absent when the hook is not in place).
//   BENCH M FILE.EXE   "M FILE program environment": the paragraphs of the memory blocks
//                      that FILE occupies once DOS has loaded it (INT 21h 4B01h), its own
//                      block and its environment copy; the loaded program never runs.
//   BENCH F LABEL      "F LABEL paragraphs": the size of the block DOS gave BENCH itself, all
//                      that a child gets, run from the shell or by VOK X.
#include <stddef.h>
#include <stdint.h>

#include "../dos/load_probe.h"
#include "../dos/text_line.h"
#include "platform/platform.h"

extern "C" char __stack_top[];
extern "C" char diskHook[];
extern "C" uint32_t sectorsRead;
extern "C" platform::FarPointer savedDiskVector;

namespace {

using platform::peekWord;
using platform::Registers;

TextLine line;

void put(const char* text) { line.put(text); }
void putNumber(uint32_t value) { line.putNumber(value); }

uint16_t offsetOf(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Appends the line to BENCH.TXT, creating it the first time.
void appendLine() {
    put("\r\n");
    static char name[] = "BENCH.TXT";
    Registers regs;
    regs.ax = 0x3D01;
    platform::interruptWithBuffer(regs, name);
    if (regs.carry()) {
        regs = {};
        regs.ax = 0x3C00;
        platform::interruptWithBuffer(regs, name);
        if (regs.carry()) return;
    }
    uint16_t handle = regs.ax;
    regs = {};
    regs.ax = 0x4202;
    regs.bx = handle;
    platform::interrupt(0x21, regs);
    regs = {};
    regs.ax = 0x4000;
    regs.bx = handle;
    regs.cx = line.length;
    platform::interruptWithBuffer(regs, line.text);
    regs = {};
    regs.ax = 0x3E00;
    regs.bx = handle;
    platform::interrupt(0x21, regs);
}

// The tick count and the counter with interrupts off; a tick whose interrupt is still pending
// (the counter has just wrapped) is counted.
void stamp(bool setMode2) {
    asm volatile("cli");
    if (setMode2) {
        platform::outPort(0x43, 0x34);  // channel 0, low then high byte, mode 2
        platform::outPort(0x40, 0);
        platform::outPort(0x40, 0);
    }
    platform::outPort(0x43, 0x00);  // latch channel 0
    uint16_t count = platform::inPort(0x40);
    count = static_cast<uint16_t>(count | (platform::inPort(0x40) << 8));
    uint32_t ticks = peekWord(0x40, 0x6C) | (uint32_t(peekWord(0x40, 0x6E)) << 16);
    platform::outPort(0x20, 0x0A);  // read the interrupt request register
    if ((platform::inPort(0x20) & 1) != 0 && count > 0x8000) ++ticks;
    asm volatile("sti");
    putNumber(ticks);
    put(" ");
    putNumber(count);
}

// INT 13h pointed at the hook, which BENCH I then keeps resident.
void hookDisk() {
    Registers regs;
    regs.ax = 0x3513;
    platform::interrupt(0x21, regs);
    savedDiskVector = {regs.bx, regs.es};
    regs = {};
    regs.ax = 0x2513;
    regs.ds = platform::ownSegment();
    regs.dx = offsetOf(diskHook);
    platform::interrupt(0x21, regs);
}

// The resident hook's count, found through the INT 13h vector.
void putSectors() {
    uint16_t offset = peekWord(0, 0x13 * 4), segment = peekWord(0, 0x13 * 4 + 2);
    if (offset != offsetOf(diskHook)) return;
    put(" ");
    uint16_t at = offsetOf(&sectorsRead);
    putNumber(peekWord(segment, at) | (uint32_t(peekWord(segment, static_cast<uint16_t>(at + 2))) << 16));
}

// Loads the program without running it and reads its two blocks.
void measureMemory(char* file) {
    LoadProbe probe = probeLoad(file);
    if (probe.error != 0) {
        put("error ");
        putNumber(probe.error);
        return;
    }
    putNumber(probe.paragraphs);
    put(" ");
    putNumber(probe.environmentParagraphs);
}

}  // namespace

extern "C" void benchMain() {
    const uint16_t given = peekWord(static_cast<uint16_t>(platform::ownSegment() - 1), 3);
    Registers regs;
    regs.ax = 0x4A00;
    regs.es = platform::ownSegment();
    regs.bx = static_cast<uint16_t>((offsetOf(__stack_top) + 15u) >> 4);
    platform::interrupt(0x21, regs);

    // "BENCH X WORD": the mode letter and one word, NUL-terminated in place.
    uint8_t* tail = platform::ownPsp() + 0x81;
    uint8_t length = platform::ownPsp()[0x80];
    tail[length] = 0;
    uint8_t i = 0;
    while (tail[i] == ' ')
        ++i;
    char mode = static_cast<char>(tail[i] | 0x20);
    i = static_cast<uint8_t>(i + 1);
    while (tail[i] == ' ')
        ++i;
    char* word = reinterpret_cast<char*>(tail + i);
    for (uint8_t j = i; tail[j] != 0; ++j)
        if (tail[j] == ' ') tail[j] = 0;

    line.put(mode == 'm' ? "M " : mode == 'f' ? "F " : "T ");
    put(word);
    put(" ");
    if (mode == 'm') {
        measureMemory(word);
    } else if (mode == 'f') {
        putNumber(given);
    } else if (mode == 'i') {
        hookDisk();
        stamp(true);
        putSectors();
    } else {
        stamp(false);
        putSectors();
    }
    appendLine();
    if (mode == 'i') {
        regs = {};
        regs.ax = 0x3100;
        regs.dx = platform::ownParagraphs();
        platform::interrupt(0x21, regs);
    }
    platform::terminate(0);
}
