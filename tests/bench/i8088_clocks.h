// The clocks one executed instruction takes on a 4.77 MHz 8088, from Intel's instruction timing
// table for the 8086/8088 (iAPX 86/88 User's Manual): the execution unit's clocks for the form
// (register, memory, immediate, accumulator; a jump taken or not; a string instruction's
// repetitions; a shift's count), plus the effective address time of a memory operand (base or
// index 5, displacement alone 6, base + displacement or index + displacement 9, BP+DI or BX+SI
// 7, BP+SI or BX+DI 8, those with a displacement 11 and 12; a segment override 2 more), plus 4
// for each 16-bit memory transfer, which the 8088's 8-bit bus makes in two bus cycles.
// Multiplication and division take the middle of the table's range.
//
// The bus fetches every instruction byte and moves every data byte in a bus cycle of 4 clocks,
// so an instruction also needs 4 x (its bytes + the data bytes it moves); the prefetch queue
// lets the two overlap. Summed over a run, each of the two is a lower bound of its time, and
// their sum an upper one. The estimate of an instruction is the larger of the two:
//   max(execution unit clocks, 4 x (instruction bytes + data bytes)),
// which takes the queue as full after a slow instruction and as empty after a fast one. The
// bus cycles that the PC's memory refresh (DMA channel 0) takes, some 5%, are not counted.
#pragma once

#include <capstone/capstone.h>

#include <cstdint>

namespace i8088 {

constexpr double clockHz = 4'772'727.0;  // the IBM PC's and XT's 14.31818 MHz / 3

// What the instruction did when it ran, as the emulator saw it.
struct Execution {
    bool taken = false;          // a conditional jump or loop went to its target
    uint32_t repetitions = 0;    // of a REP string instruction (CX before less CX after)
    uint8_t shiftCount = 0;      // CL of a shift or rotate by CL
    uint32_t wordTransfers = 0;  // 16-bit memory reads and writes
    uint32_t dataBytes = 0;      // bytes read and written in memory (not the code fetches)
};

struct Clocks {
    uint32_t executionUnit = 0;  // the table's clocks, the effective address, the 8088's words
    uint32_t bus = 0;            // 4 x (instruction bytes + data bytes)
    uint32_t estimate() const { return executionUnit > bus ? executionUnit : bus; }
};

// The instruction decoded by Capstone (16-bit mode, with details).
Clocks clocks(const cs_insn& instruction, const Execution& execution);

}  // namespace i8088
