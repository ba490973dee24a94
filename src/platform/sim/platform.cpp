// The platform functions on the host: each acts on the simulated PC that runs the program.
#include "platform/platform.h"

#include <stdexcept>

#include "platform/sim/breaks.h"
#include "platform/sim/machine.h"

namespace platform {

void interrupt(uint8_t number, Registers& regs) {
    sim::currentMachine().serviceInterrupt(number, regs, nullptr);
}

// The buffer is a host pointer; DS:DX are set to the PSP so that no service mistakes them for
// the buffer's address in the image.
void interruptWithBuffer(Registers& regs, void* buffer) {
    sim::Machine& machine = sim::currentMachine();
    regs.ds = sim::programPspSegment;
    regs.dx = 0;
    machine.serviceInterrupt(0x21, regs, buffer);
}

// The buffers are host memory: they are copied to and from two places in the program's own
// block of the image, which the service then finds at DS:SI and ES:DI as DOS would.
void interruptWithBuffers(Registers& regs, void* atSi, uint16_t siSize, void* atDi, uint16_t diSize) {
    constexpr uint16_t siPlace = 0xF000, diPlace = 0xF800, room = 0x800;
    if (siSize > room || diSize > room) throw std::logic_error("interruptWithBuffers: buffer too large");
    sim::Machine& machine = sim::currentMachine();
    auto copy = [&](void* buffer, uint16_t size, uint16_t place, bool in) {
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (uint16_t i = 0; buffer != nullptr && i < size; ++i) {
            uint8_t& image = machine.byteAt(sim::programPspSegment, static_cast<uint16_t>(place + i));
            if (in) {
                image = bytes[i];
            } else {
                bytes[i] = image;
            }
        }
    };
    copy(atSi, siSize, siPlace, true);
    copy(atDi, diSize, diPlace, true);
    regs.ds = regs.es = sim::programPspSegment;
    regs.si = atSi != nullptr ? siPlace : 0;
    regs.di = atDi != nullptr ? diPlace : 0;
    machine.serviceInterrupt(0x21, regs, nullptr);
    copy(atSi, siSize, siPlace, false);
    copy(atDi, diSize, diPlace, false);
}

bool shiftCountUnmasked() { return sim::currentMachine().processor() == sim::Processor::i8086; }

bool nestedTaskFlagKept() { return (sim::flagsAsRead(sim::currentMachine().processor(), 0x4000) & 0x4000) != 0; }

uint8_t peekByte(uint16_t segment, uint16_t offset) {
    return sim::currentMachine().programPeek(segment, offset);
}

// Byte by byte, as the real machine does: offset FFFFh wraps within the segment.
uint16_t peekWord(uint16_t segment, uint16_t offset) {
    sim::Machine& machine = sim::currentMachine();
    uint8_t low = machine.programPeek(segment, offset);
    uint8_t high = machine.programPeek(segment, static_cast<uint16_t>(offset + 1));
    return pair(high, low);
}

uint16_t scanForByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    if (uint32_t(offset) + count > 0xFFFF)
        throw std::logic_error("scanForByte: the range leaves the segment");
    sim::Machine& machine = sim::currentMachine();
    for (uint16_t i = 0; i < count; ++i) {
        if (machine.programPeek(segment, static_cast<uint16_t>(offset + i)) == value)
            return static_cast<uint16_t>(offset + i);
    }
    return static_cast<uint16_t>(offset + count);
}

void pokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    sim::currentMachine().programPoke(segment, offset, value);
}

void pokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    sim::Machine& machine = sim::currentMachine();
    machine.programPoke(segment, offset, static_cast<uint8_t>(value));
    machine.programPoke(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t inPort(uint16_t port) { return sim::currentMachine().portIn(port); }

void outPort(uint16_t port, uint8_t value) { sim::currentMachine().portOut(port, value); }

uint8_t* ownPsp() { return &sim::currentMachine().byteAt(sim::programPspSegment, 0); }

uint16_t ownSegment() {
    sim::currentMachine();  // only while a program runs
    return sim::programPspSegment;
}

// The PSP lies in the image; a place elsewhere in host memory has no offset there.
uint16_t ownOffset(const void* place) {
    const uint8_t* psp = ownPsp();
    const auto* at = static_cast<const uint8_t*>(place);
    if (at < psp || at - psp > 0xFFFF) throw std::logic_error("ownOffset: not in the program's segment");
    return static_cast<uint16_t>(at - psp);
}

uint16_t ownParagraphs() {
    sim::currentMachine();
    return sim::programImageParagraphs;
}

BreakGuard& breakGuard() { return sim::currentMachine().breakGuard(); }

uint16_t breakHandlerOffset() { return sim::guardBreakHandler; }

uint16_t ctrlCHandlerOffset() { return sim::guardCtrlCHandler; }

void execProgram(const char* programName, ExecParameterBlock& block, Registers& regs) {
    sim::currentMachine().exec(programName, block, regs);
}

// Through the services, as on the real machine.
void terminate(uint8_t exitCode) {
    Registers regs;
    regs.ax = pair(0x4C, exitCode);
    interrupt(0x21, regs);
    terminatePlain();  // DOS 1 has no function 4Ch and returns from it
}

void restart() { sim::currentMachine().restart(); }

void terminatePlain() {
    Registers regs;
    interrupt(0x20, regs);
    throw std::logic_error("INT 20h returned");
}

}  // namespace platform
