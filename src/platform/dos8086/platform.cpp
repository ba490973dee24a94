// The real machine for the 8086 build: the platform functions over the assembly routines of
// interrupt.S, machine.S, startup.S and break_guard.S (platform/dos), which keep the calling convention of
// translated code (arguments in r12 to r15: AX, DX, CX, msp430_r15). Each function here is a
// call of one routine, inlined by the whole-program optimisation; nothing here needs more.
#include "platform/dos8086/register_record.h"
#include "platform/platform.h"

extern "C" {
void dosInterrupt(uint8_t number, platform::Registers* regs);
void dosCallWithBuffer(platform::Registers* regs, void* buffer);
void dosExec(const char* name, platform::ExecParameterBlock* block, platform::Registers* regs);
uint8_t farPeekByte(uint16_t segment, uint16_t offset);
uint16_t farPeekWord(uint16_t segment, uint16_t offset);
void farPokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void farPokeWord(uint16_t segment, uint16_t offset, uint16_t value);
uint16_t farScanForByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value);
uint8_t portIn(uint16_t port);
void portOut(uint16_t port, uint8_t value);
bool shiftCountUnmasked();
bool nestedTaskFlagKept();
[[noreturn]] void terminateProcess(uint8_t exitCode);
[[noreturn]] void terminatePlainProcess();
[[noreturn]] void restartMachine();
extern uint16_t ownSegmentWord;  // startup.S: CS, stored once
extern char __own_paragraphs[];  // the linker script: (stack top + 15) / 16, as an address
extern platform::BreakGuard breakGuardState;
extern char breakGuardHandler[], ctrlCGuardHandler[];
}

static_assert(offsetof(platform::Registers, ax) == REGISTERS_AX && offsetof(platform::Registers, bx) == REGISTERS_BX &&
                  offsetof(platform::Registers, cx) == REGISTERS_CX && offsetof(platform::Registers, dx) == REGISTERS_DX &&
                  offsetof(platform::Registers, si) == REGISTERS_SI && offsetof(platform::Registers, di) == REGISTERS_DI &&
                  offsetof(platform::Registers, bp) == REGISTERS_BP && offsetof(platform::Registers, es) == REGISTERS_ES &&
                  offsetof(platform::Registers, ds) == REGISTERS_DS &&
                  offsetof(platform::Registers, flags) == REGISTERS_FLAGS,
              "interrupt.S addresses the record's fields by these offsets");
static_assert(offsetof(platform::BreakGuard, savedCtrlCVector) == 4 &&
                  offsetof(platform::BreakGuard, breakSeen) == 8 && sizeof(platform::BreakGuard) <= 10,
              "break_guard.S addresses the fields by these offsets");

namespace platform {

namespace {

uint16_t offsetOf(const void* address) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(address)); }

}  // namespace

void interrupt(uint8_t number, Registers& regs) { dosInterrupt(number, &regs); }

void interruptWithBuffer(uint8_t number, Registers& regs, void* buffer) {
    if (number == 0x21) return dosCallWithBuffer(&regs, buffer);
    regs.ds = ownSegmentWord;
    regs.dx = offsetOf(buffer);
    dosInterrupt(number, &regs);
}

void interruptWithBuffers(uint8_t number, Registers& regs, void* atSi, uint16_t, void* atDi, uint16_t) {
    regs.ds = regs.es = ownSegmentWord;
    regs.si = offsetOf(atSi);
    regs.di = offsetOf(atDi);
    dosInterrupt(number, &regs);
}

void execProgram(const char* programName, ExecParameterBlock& block, Registers& regs) {
    dosExec(programName, &block, &regs);
}

uint8_t peekByte(uint16_t segment, uint16_t offset) { return farPeekByte(segment, offset); }
uint16_t peekWord(uint16_t segment, uint16_t offset) { return farPeekWord(segment, offset); }
void pokeByte(uint16_t segment, uint16_t offset, uint8_t value) { farPokeByte(segment, offset, value); }
void pokeWord(uint16_t segment, uint16_t offset, uint16_t value) { farPokeWord(segment, offset, value); }
uint16_t scanForByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    return farScanForByte(segment, offset, count, value);
}

uint8_t inPort(uint16_t port) { return portIn(port); }
void outPort(uint16_t port, uint8_t value) { portOut(port, value); }

bool shiftCountUnmasked() { return ::shiftCountUnmasked(); }
bool nestedTaskFlagKept() { return ::nestedTaskFlagKept(); }

// The PSP starts at offset 0 of our segment; the build's -fno-delete-null-pointer-checks
// makes address 0 an ordinary one.
uint8_t* ownPsp() { return reinterpret_cast<uint8_t*>(uintptr_t{0}); }
uint16_t ownSegment() { return ownSegmentWord; }
uint16_t ownParagraphs() { return offsetOf(__own_paragraphs); }

BreakGuard& breakGuard() { return breakGuardState; }
uint16_t breakHandlerOffset() { return offsetOf(breakGuardHandler); }
uint16_t ctrlCHandlerOffset() { return offsetOf(ctrlCGuardHandler); }

void terminate(uint8_t exitCode) { terminateProcess(exitCode); }
void terminatePlain() { terminatePlainProcess(); }
void restart() { restartMachine(); }

}  // namespace platform
