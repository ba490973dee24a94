#include "platform/sim/program_state.h"

#include <stdexcept>

// Defined by program_state.ld.
extern "C" uint8_t programStateStart[], programStateEnd[];

namespace sim {

namespace {

// Byte by byte, and outside AddressSanitizer's view: the section holds the programs' globals
// with the red zones between them.
__attribute__((no_sanitize("address", "undefined"), noinline)) void copyBytes(volatile uint8_t* to,
                                                                             const volatile uint8_t* from,
                                                                             size_t count) {
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

size_t stateSize() { return static_cast<size_t>(programStateEnd - programStateStart); }

// Taken during start-up, before any test or program code writes the programs' data: none of
// it needs a constructor.
const ProgramState firstState = saveProgramState();

}  // namespace

ProgramState saveProgramState() {
    ProgramState state(stateSize());
    copyBytes(state.data(), programStateStart, state.size());
    return state;
}

void restoreProgramState(const ProgramState& state) {
    if (state.size() != stateSize()) throw std::logic_error("program state of another size");
    copyBytes(programStateStart, state.data(), state.size());
}

void loadProgramState() { restoreProgramState(firstState); }

}  // namespace sim
