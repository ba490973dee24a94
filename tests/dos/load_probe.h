// Where DOS would load a program and how much memory it would give it: the program is loaded
// without running (INT 21h 4B01h), measured, and its blocks are given back, so that an EXEC
// right after puts it in the same place. For the DOS-side test programs.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

struct LoadProbe {
    uint16_t error;                  // DOS's error code, 0 when the program loaded
    uint16_t psp;                    // the program's PSP segment
    uint16_t paragraphs;             // its own block
    uint16_t environmentParagraphs;  // its environment copy (0 when that has no block)
};

inline uint16_t blockParagraphs(uint16_t segment) {
    return platform::peekWord(static_cast<uint16_t>(segment - 1), 3);
}

inline LoadProbe probeLoad(char* file) {
    // Environment, tail, two FCBs; DOS fills in the stack and the entry point behind them.
    static uint16_t loadBlock[11];
    static uint8_t emptyTail[2] = {0, 0x0D};
    static uint8_t blankFcb[16];
    const uint16_t own = platform::ownSegment();
    loadBlock[1] = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(emptyTail));
    loadBlock[3] = loadBlock[5] = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(blankFcb));
    loadBlock[2] = loadBlock[4] = loadBlock[6] = own;
    platform::Registers regs;
    regs.ax = 0x4B01;
    regs.es = own;
    regs.bx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(loadBlock));
    platform::interruptWithBuffer(regs, file);
    if (regs.carry()) return {regs.ax, 0, 0, 0};
    regs = {};
    regs.ax = 0x6200;  // DOS made the loaded program the current process
    platform::interrupt(0x21, regs);
    LoadProbe probe{0, regs.bx, blockParagraphs(regs.bx), 0};
    const uint16_t environment = platform::peekWord(probe.psp, 0x2C);
    const uint8_t type = platform::peekByte(static_cast<uint16_t>(environment - 1), 0);
    if (type == 'M' || type == 'Z') probe.environmentParagraphs = blockParagraphs(environment);
    regs = {};
    regs.ax = 0x5000;
    regs.bx = own;
    platform::interrupt(0x21, regs);
    const uint16_t blocks[] = {environment, probe.psp};
    for (uint16_t block : blocks) {
        regs = {};
        regs.ax = 0x4900;
        regs.es = block;
        platform::interrupt(0x21, regs);
    }
    return probe;
}
