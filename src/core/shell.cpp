#include "core/shell.h"

#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

using platform::peekByte;
using platform::peekWord;

constexpr uint8_t maxParentChain = 32;
constexpr uint16_t maxMemoryBlocks = 2048;

bool isProcessPrefix(uint16_t segment) {
    constexpr uint16_t call = platform::psp::terminateCall;
    return segment != 0 && peekByte(segment, call) == 0xCD && peekByte(segment, call + 1) == 0x20;
}

// The environment of the process whose PSP is at this segment, when the PSP and the memory
// control block in front of its environment look right.
bool environmentOf(uint16_t psp, EnvironmentBlock& block) {
    if (!isProcessPrefix(psp)) return false;
    uint16_t segment = peekWord(psp, platform::psp::environment);
    if (segment == 0) return false;
    uint16_t mcb = static_cast<uint16_t>(segment - 1);
    uint8_t type = peekByte(mcb, platform::mcb::type);
    if (type != 'M' && type != 'Z') return false;
    uint16_t paragraphs = peekWord(mcb, platform::mcb::paragraphs);
    block.segment = segment;
    block.shell = psp;
    block.size = paragraphs >= 0x1000 ? 0xFFF0 : static_cast<uint16_t>(paragraphs * 16);
    return true;
}

bool isShell(uint16_t psp) {
    EnvironmentBlock unused;
    return environmentOf(psp, unused);
}

// Calls visit(mcb, state) for each memory control block from DOS's first (the word in front
// of the list of lists) until visit gives true or the chain ends or looks broken. One routine
// for every visitor, so that the walk is in the program once.
void forEachMemoryBlock(bool (*visit)(uint16_t mcb, uint16_t& state), uint16_t& state) {
    platform::Registers regs;
    regs.ax = 0x5200;
    platform::interrupt(0x21, regs);
    uint16_t mcb = peekWord(regs.es, static_cast<uint16_t>(regs.bx - 2));
    for (uint16_t step = 0; step < maxMemoryBlocks; ++step) {
        uint8_t type = peekByte(mcb, platform::mcb::type);
        if (type != 'M' && type != 'Z') return;
        if (visit(mcb, state)) return;
        uint16_t next = static_cast<uint16_t>(mcb + peekWord(mcb, platform::mcb::paragraphs) + 1);
        if (type == 'Z' || next <= mcb) return;
        mcb = next;
    }
}

// The shell a vector's segment names: the segment itself when it holds a shell's PSP
// (COMMAND.COM's handlers lie in its PSP segment, DOSBox's shell points at its PSP), or else
// the owner of the memory block that contains it (FreeCOM's handlers lie in its code).
uint16_t shellAt(uint16_t segment) {
    if (isShell(segment)) return segment;
    // The segment goes in; the owner of the block that holds it comes out (when none does, the
    // segment stays, and it is no shell).
    uint16_t owner = segment;
    forEachMemoryBlock(
        [](uint16_t mcb, uint16_t& state) {
            if (state <= mcb || uint16_t(state - mcb) > peekWord(mcb, platform::mcb::paragraphs))
                return false;
            state = peekWord(mcb, platform::mcb::owner);
            return true;
        },
        owner);
    return isShell(owner) ? owner : 0;
}

// The chain of parents (PSP word 16h) from the program's parent up to the first PSP that is
// its own parent or has none; gives that one, or 0 when the chain breaks first.
uint16_t topOfParentChain() {
    uint16_t psp = peekWord(platform::ownSegment(), platform::psp::parent);
    for (uint8_t step = 0; step < maxParentChain && isProcessPrefix(psp); ++step) {
        uint16_t parent = peekWord(psp, platform::psp::parent);
        if (parent == psp || parent == 0) return psp;
        psp = parent;
    }
    return 0;
}

// The shell that runs the batch file: the one the saved Ctrl-Break address (PSP word 10h)
// names; otherwise the top of the chain of parents, so that a run through helper programs
// still reaches the shell.
uint16_t parentShell() {
    uint16_t shell = shellAt(peekWord(platform::ownSegment(), platform::psp::ctrlCSegment));
    if (shell == 0) shell = topOfParentChain();
    return shell;
}

// Keeps the PSP as the lowest so far when it is its own parent and has a valid environment.
void considerForPrimary(uint16_t psp, uint16_t& lowest) {
    if ((lowest == 0 || psp < lowest) && peekWord(psp, platform::psp::parent) == psp && isShell(psp))
        lowest = psp;
}

// The primary shell: the one the INT 2Eh vector names. Where no shell owns it (FreeDOS points
// it into the kernel, DOSBox into ROM), the lowest-addressed PSP that is its own parent and
// has a valid environment, among the top of the chain of parents and the owners of the memory
// blocks: DOS starts the first shell before any other program, so it lies lowest. The chain
// of parents alone is not enough, because every FreeCOM is its own parent.
uint16_t primaryShell() {
    platform::Registers regs;
    regs.ax = 0x352E;
    platform::interrupt(0x21, regs);
    uint16_t shell = shellAt(regs.es);
    if (shell != 0) return shell;
    uint16_t lowest = 0;
    considerForPrimary(topOfParentChain(), lowest);
    forEachMemoryBlock(
        [](uint16_t mcb, uint16_t& state) {
            considerForPrimary(peekWord(mcb, platform::mcb::owner), state);
            return false;
        },
        lowest);
    return lowest;
}

}  // namespace

bool findShellEnvironment(bool primary, EnvironmentBlock& block) {
    uint16_t shell = primary ? primaryShell() : parentShell();
    return shell != 0 && environmentOf(shell, block);
}

}  // namespace vok
