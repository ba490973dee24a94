// The real machine: the platform functions in real-mode code.
#include "platform/platform.h"

extern "C" char __stack_top[];  // from the linker script

// In interrupt.S, which takes its arguments in registers (regparm(3): EAX, EDX, ECX). The
// attribute is spelled out so that the declarations match the assembly whatever -mregparm the
// build uses.
extern "C" __attribute__((regparm(3))) void dosInterrupt(uint8_t number, platform::Registers* regs);
extern "C" __attribute__((regparm(3))) void dosCallWithBuffer(platform::Registers* regs, void* buffer);
extern "C" __attribute__((regparm(3))) void dosExec(const char* name, platform::ExecParameterBlock* block,
                                                    platform::Registers* regs);
// In break_guard.S.
extern "C" platform::BreakGuard breakGuardState;
extern "C" char breakGuardHandler[], ctrlCGuardHandler[];
static_assert(offsetof(platform::BreakGuard, savedCtrlCVector) == 4 &&
                  offsetof(platform::BreakGuard, breakSeen) == 8 && sizeof(platform::BreakGuard) <= 10,
              "break_guard.S addresses the fields by these offsets");

namespace platform {

namespace {

uint16_t dataSegment() {
    uint16_t segment;
    asm volatile("movw %%ds, %0" : "=r"(segment));
    return segment;
}

}  // namespace

void interrupt(uint8_t number, Registers& regs) { dosInterrupt(number, &regs); }

// Each call is a direct call of the assembly, which sets DS:DX (GCC would otherwise share one
// out-of-line copy, a jump more a call). The compile warns that a function not declared
// inline may not be inlined; the link-time optimisation does inline it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
__attribute__((always_inline)) void interruptWithBuffer(Registers& regs, void* buffer) {
    dosCallWithBuffer(&regs, buffer);
}
#pragma GCC diagnostic pop

void interruptWithBuffers(Registers& regs, void* atSi, uint16_t, void* atDi, uint16_t) {
    regs.ds = regs.es = dataSegment();
    regs.si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(atSi));
    regs.di = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(atDi));
    dosInterrupt(0x21, &regs);
}

bool shiftCountUnmasked() {
    bool zero;
    asm volatile("movb $1, %%al\n\torb %%al, %%al\n\tmovb $32, %%cl\n\tshlb %%cl, %%al"
                 : "=@ccz"(zero)
                 :
                 : "eax", "ecx");
    return zero;
}

bool nestedTaskFlagKept() {
    uint16_t flags;
    asm volatile(
        "pushfw\n\tpushfw\n\tpopw %%ax\n\torw $0x4000, %%ax\n\tpushw %%ax\n\tpopfw\n\t"
        "pushfw\n\tpopw %0\n\tpopfw"
        : "=r"(flags)
        :
        : "eax", "cc");
    return (flags & 0x4000) != 0;
}

// The byte accessors are small enough for the link-time optimiser to inline at every call;
// always_inline makes sure of it, so that a constant offset (the BIOS data area, a PSP or MCB
// field) is an absolute address in the instruction. Any other offset goes in a zero-extended
// 32-bit register: tying it to BX, SI or DI for a 16-bit address is smaller but costs more
// instructions per run in register moves. Without LTO these are ordinary calls, which is why
// GCC warns that they might not be inlinable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
__attribute__((always_inline)) uint8_t peekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    if (__builtin_constant_p(offset))
        asm volatile("movw %w1, %%fs\n\tmovb %%fs:%c2, %0"
                     : "=q"(value)
                     : "r"(segment), "i"(offset)
                     : "memory");
    else
        asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                     : "=q"(value)
                     : "r"(segment), "r"(static_cast<uint32_t>(offset))
                     : "memory");
    return value;
}

__attribute__((always_inline)) void pokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    if (__builtin_constant_p(offset))
        asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:%c1"
                     :
                     : "r"(segment), "i"(offset), "q"(value)
                     : "memory");
    else
        asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                     :
                     : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                     : "memory");
}
#pragma GCC diagnostic pop

uint16_t scanForByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    uint32_t at = offset, left = count;
    bool found;
    asm volatile("pushw %%es\n\tmovw %w[segment], %%es\n\tjecxz 1f\n\trepne scasb\n1:\tpopw %%es"
                 : "+D"(at), "+c"(left), "=@ccz"(found)
                 : "a"(value), [segment] "r"(segment)
                 : "memory");
    return found && count != 0 ? static_cast<uint16_t>(at - 1) : static_cast<uint16_t>(offset + count);
}

// Words go byte by byte so that offset FFFFh wraps within the segment, as 8086 code would.
uint16_t peekWord(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(peekByte(segment, offset) |
                                 (peekByte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void pokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    pokeByte(segment, offset, static_cast<uint8_t>(value));
    pokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t inPort(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void outPort(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

// The PSP starts at offset 0 of our segment. The pointer is made opaque so that the compiler
// does not treat it as a null pointer.
uint8_t* ownPsp() {
    uintptr_t address = 0;
    asm("" : "+r"(address));
    return reinterpret_cast<uint8_t*>(address);
}

uint16_t ownSegment() { return dataSegment(); }

uint16_t ownOffset(const void* place) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(place)); }

uint16_t ownParagraphs() {
    return static_cast<uint16_t>((static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__stack_top)) + 15u) >> 4);
}

BreakGuard& breakGuard() { return breakGuardState; }

uint16_t breakHandlerOffset() { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(breakGuardHandler)); }

uint16_t ctrlCHandlerOffset() { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(ctrlCGuardHandler)); }

void execProgram(const char* programName, ExecParameterBlock& block, Registers& regs) {
    dosExec(programName, &block, &regs);
}

// DOS 1 has no function 4Ch and returns from it: INT 20h then ends the process.
void terminate(uint8_t exitCode) {
    Registers regs;
    regs.ax = pair(0x4C, exitCode);
    dosInterrupt(0x21, &regs);
    terminatePlain();
}

void terminatePlain() {
    Registers regs;
    dosInterrupt(0x20, &regs);
    for (;;) {
    }
}

void restart() {
    asm volatile("ljmp $0xF000, $0xFFF0");
    __builtin_unreachable();
}

}  // namespace platform
