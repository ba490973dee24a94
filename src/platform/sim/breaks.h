// Ctrl-Break and Ctrl-C: INT 1Bh as the BIOS calls it and INT 23h as DOS calls it, reaching
// whatever the vectors point at: the program's own guard handlers, DOS's INT 1Bh handler, an
// IRET in ROM, or the shell's INT 23h handler, which lets DOS end the program.
#pragma once

#include "platform/platform.h"
#include "platform/sim/memory.h"

namespace sim {

// Where the program's guard handlers lie in its segment (platform::breakHandlerOffset and
// ctrlCHandlerOffset on the simulated PC), and DOS's INT 1Bh handler.
constexpr uint16_t guardBreakHandler = 0x0100;
constexpr uint16_t guardCtrlCHandler = 0x0104;
constexpr uint16_t dosBreakHandlerSegment = 0x0070;
constexpr uint16_t dosBreakHandler = 0x0180;

class Breaks {
public:
    explicit Breaks(Memory& memory);

    // INT 1Bh: the BIOS saw Ctrl-Break.
    void ctrlBreak();
    // Whether DOS's INT 1Bh handler noted a Ctrl-Break that DOS has not handled yet; the note
    // is taken.
    bool takeDosBreak();
    // INT 23h: false when the handler lets DOS end the program.
    bool ctrlC();

    // The guard's data in the running program's memory (its bss under DOS): part of the
    // programs' static state (program_state.h), which every run starts from afresh.
    static platform::BreakGuard& guard();

private:
    bool ctrlCAt(platform::FarPointer handler, int depth);

    Memory& memory_;
    bool dosBreak_ = false;
};

}  // namespace sim
