/*
 * Passes DOS and BIOS calls through one shared register record, which callInterrupt clears and
 * loads, so the queries below take their results out of it before another call overwrites them.
 */
#include "core/dos.h"

#include "core/run.h"
#include "platform/data_areas.h"

namespace vok {

platform::Registers registers;
uint16_t bufferSegment;

void clearRegisters() { registers = platform::Registers{}; }

void callWithRegisters(uint8_t number) { platform::interrupt(number, registers); }

void callWithBuffer(void* buffer) { platform::interruptWithBuffer(registers, buffer); }

void callInterrupt(uint32_t numberAndAx, uint16_t dx, uint16_t bx) {
    clearRegisters();
    // The cast drops the interrupt number: 213000h gives AX 3000h here and interrupt 21h below.
    registers.ax = static_cast<uint16_t>(numberAndAx);
    registers.dx = dx;
    registers.bx = bx;
    platform::interrupt(static_cast<uint8_t>(numberAndAx >> 16), registers);
}

uint16_t reportedDosVersion() { return systemCall(0x21, 0x3000).ax; }

OwnEnvironment ownEnvironment() {
    OwnEnvironment environment{platform::peekWord(platform::ownSegment(), platform::psp::environment), 0};
    // Each pass moves end past one string and its zero; a zero found there closes the list. With
    // A=1 and B=2, end goes 0, 4, 8.
    while (platform::peekByte(environment.segment, environment.end) != 0)
        environment.end =
            static_cast<uint16_t>(platform::scanForByte(environment.segment, environment.end, 0x7FFF, 0) + 1);
    return environment;
}

uint16_t trueDosVersion() {
    const platform::Registers& regs = systemCall(0x21, 0x3306);
    return regs.carry() ? 0 : regs.bx;
}

void allocateBufferOrExit(uint16_t paragraphs) {
    const platform::Registers& regs = systemCall(0x21, 0x4800, 0, paragraphs);
    // On carry AX holds an error code, which must not reach bufferSegment as a segment.
    if (regs.carry()) noBufferExit();
    bufferSegment = regs.ax;
}

}  // namespace vok
