// The real machine for the 8086 build: the platform functions that need no instruction of
// their own. The others are assembly under their C++ names (interrupt.S, machine.S), as are
// the start-up code (startup.S) and the break guard (platform/dos/break_guard.S), in the
// calling convention of translated code.
#include "platform/dos8086/register_record.h"
#include "platform/platform.h"

extern "C" {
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

void interruptWithBuffers(Registers& regs, void* atSi, uint16_t, void* atDi, uint16_t) {
    regs.ds = regs.es = ownSegmentWord;
    regs.si = offsetOf(atSi);
    regs.di = offsetOf(atDi);
    interrupt(0x21, regs);
}

// The PSP starts at offset 0 of our segment; the build's -fno-delete-null-pointer-checks
// makes address 0 an ordinary one.
uint8_t* ownPsp() { return reinterpret_cast<uint8_t*>(uintptr_t{0}); }
uint16_t ownSegment() { return ownSegmentWord; }
uint16_t ownOffset(const void* place) { return offsetOf(place); }
uint16_t ownParagraphs() { return offsetOf(__own_paragraphs); }

BreakGuard& breakGuard() { return breakGuardState; }
uint16_t breakHandlerOffset() { return offsetOf(breakGuardHandler); }
uint16_t ctrlCHandlerOffset() { return offsetOf(ctrlCGuardHandler); }

}  // namespace platform
