// The programs' static state: the writable data of VOK's and KIV's objects and what the seam
// keeps in the program's memory, which program_state.ld links into one section. DOS loads each
// run's image afresh, so every run on the simulated PC starts from that section as it was
// before the first run; a run that a running program starts (EXEC) gets it too, and the
// program that started it gets its own back when it ends.
#pragma once

#include <stdint.h>

#include <vector>

namespace sim {

using ProgramState = std::vector<uint8_t>;

// The section as the image holds it before any program runs.
void loadProgramState();
// The section as it is now, and put back.
ProgramState saveProgramState();
void restoreProgramState(const ProgramState& state);

}  // namespace sim
