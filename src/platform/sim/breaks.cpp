// Ctrl-Break and Ctrl-C through the vectors. The program's handlers are modelled on what the
// real ones do (platform/dos/break_guard.S): INT 1Bh sets breakSeen and clears the BIOS's
// break bit at 40:71h; INT 23h puts the saved
// INT 1Bh vector back, as program writes, and goes on to the saved INT 23h vector.
#include "platform/sim/breaks.h"

#include "platform/sim/machine.h"

namespace sim {

namespace {

// In the program's memory, with its other static state (program_state.ld).
[[gnu::section("program_state")]] platform::BreakGuard guardData{};

constexpr uint8_t breakVector = 0x1B;
constexpr uint8_t ctrlCVector = 0x23;

platform::FarPointer vectorOf(const Memory& memory, uint8_t number) {
    return {memory.word(0, static_cast<uint16_t>(number * 4)), memory.word(0, static_cast<uint16_t>(number * 4 + 2))};
}

bool isAt(platform::FarPointer pointer, uint16_t segment, uint16_t offset) {
    return pointer.segment == segment && pointer.offset == offset;
}

}  // namespace

platform::BreakGuard& Breaks::guard() { return guardData; }

Breaks::Breaks(Memory& memory) : memory_(memory) {
    memory_.setVector(breakVector, dosBreakHandlerSegment, dosBreakHandler);
}

void Breaks::ctrlBreak() {
    platform::FarPointer handler = vectorOf(memory_, breakVector);
    if (isAt(handler, programPspSegment, guardBreakHandler)) {
        guard().breakSeen = 1;
        memory_.at(biosData, bda::breakFlag) &= 0x7F;
    } else if (isAt(handler, dosBreakHandlerSegment, dosBreakHandler)) {
        dosBreak_ = true;
    }
}

bool Breaks::takeDosBreak() {
    bool seen = dosBreak_;
    dosBreak_ = false;
    return seen;
}

bool Breaks::ctrlC() { return ctrlCAt(vectorOf(memory_, ctrlCVector), 0); }

bool Breaks::ctrlCAt(platform::FarPointer handler, int depth) {
    if (isAt(handler, programPspSegment, guardCtrlCHandler)) {
        if (depth > 0) return true;  // the guard saved itself: nothing further to go to
        memory_.setVector(breakVector, guard().savedBreakVector.segment, guard().savedBreakVector.offset,
                          Writer::program);
        return ctrlCAt(guard().savedCtrlCVector, depth + 1);
    }
    return handler.segment == biosCode;  // an IRET in ROM lets DOS go on
}

}  // namespace sim
