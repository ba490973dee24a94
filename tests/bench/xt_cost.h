// A DOS program image (an .EXE as mkdosexe writes it: CS = SS = the PSP, IP = 100h) run on the
// simulated PC by Unicorn's 8086 (16-bit mode) instead of as host code: the machine's 1 MB image
// is the emulator's memory, the load module lies at PSP:0100h as DOS puts it, and each INT
// instruction is handed to the machine's services (Machine::serviceInterrupt, the path that
// platform::interrupt takes on the host), its registers and flags written back. The run ends
// where the program terminates (INT 21h 4Ch, INT 20h), and Machine::run reports it as for a
// host program.
//
// Every instruction executed is decoded by Capstone and costed by i8088::clocks (i8088_clocks.h).
// The time the machine's DOS and BIOS take inside an interrupt is not the program's and is not
// counted; the INT instruction itself is (51 clocks + 5 word transfers). Nor is DOS's loading of
// the program from disk.
#pragma once

#include <capstone/capstone.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "i8088_clocks.h"
#include "platform/sim/machine.h"

namespace xt {

struct Cost {
    uint64_t instructions = 0;    // executed; a REP string instruction once
    uint64_t executionUnit = 0;   // clocks by the timing table (8088: 4 more per word transfer)
    uint64_t bus = 0;             // 4 clocks per instruction byte fetched and data byte moved
    uint64_t estimate = 0;        // the sum over the instructions of the larger of the two
    double milliseconds() const;  // of the estimate, at 4.77 MHz
};

// One instruction as it ran: its offset in the program's segment (the PSP's), the instruction,
// the repetitions of a REP string instruction, its clocks.
struct Executed {
    uint16_t offset;
    const cs_insn& instruction;
    uint32_t repetitions;
    i8088::Clocks clocks;
};
using Observer = std::function<void(const Executed&)>;

struct ImageRun {
    sim::RunResult result;
    Cost cost;
};

// Runs the .EXE file's image on the machine with the command tail, as Machine::run runs a host
// program (the same set-up of PSP and environment). Throws std::runtime_error for a file that is
// not such an .EXE, for a fault of the emulated program (an unmapped access, an invalid
// instruction) and after instructionLimit instructions. The observer, when given, sees each
// instruction executed.
ImageRun runExe(sim::Machine& machine, const std::vector<uint8_t>& exe, const std::string& commandTail,
                const Observer& observe = nullptr, uint64_t instructionLimit = 50'000'000);

std::vector<uint8_t> readFile(const std::string& path);

}  // namespace xt
