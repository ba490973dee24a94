// The processor check that starts VOK.EXE and KIV.COM, taken from the built programs and run on
// the simulated PC by an interpreter of the few 8086 instructions it may use. It stops at the
// first instruction it does not know: on an 80386 that must be the 386 start-up's CLI.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace {

using sim::Processor;

// Copies a built program's image to PSP:0100h of a simulated machine and steps through its first
// instructions, passing interrupts to that machine. A run ends when an interrupt terminates the
// program, when an unknown instruction stops the interpreter, or with an exception after 1000
// steps. Older processors must lead to the message and termination, the default machine to a stop
// at CLI with stack and flags restored. The image and the interpreter reach runCheck through
// globals, so both must be set before pc.run().
constexpr uint8_t cli = 0xFA;
constexpr uint16_t zeroFlag = 0x0040, signFlag = 0x0080;

// The program's image as DOS loads it at PSP:0100h (an .EXE without its header).
std::vector<uint8_t> loadImage(const std::string& path) {
    // A file that cannot be opened yields an empty image, which the size check in expectCheck
    // catches.
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.size() > 0x20 && bytes[0] == 'M' && bytes[1] == 'Z') {
        // The word at offset 8 gives the header's length in paragraphs of 16 bytes: 20h there
        // removes 512 bytes. A .COM file has no "MZ" and stays whole.
        size_t header = static_cast<size_t>(bytes[8] | bytes[9] << 8) * 16;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(header));
    }
    return bytes;
}

struct Interpreter {
    sim::Machine& pc;
    uint16_t ip = 0x100;
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t flags;
    std::vector<uint16_t> stack;
    uint16_t stoppedAt = 0;

    // The starting flags pass through flagsAsRead too, so they already have the form this
    // processor gives them and can be compared at the end.
    explicit Interpreter(sim::Machine& machine) : pc(machine), flags(sim::flagsAsRead(machine.processor(), 0x0202)) {}

    uint8_t byte() { return pc.byteAt(sim::programPspSegment, ip++); }
    // Low byte first. The two reads are separate statements because one expression would leave
    // their order open.
    uint16_t word() {
        uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    uint16_t pop() {
        if (stack.empty()) throw std::logic_error("POP of an empty stack");
        uint16_t value = stack.back();
        stack.pop_back();
        return value;
    }
    // AND and TEST clear overflow and carry whatever the result, and set zero and sign from it.
    void setLogicFlags(uint8_t result) {
        flags = static_cast<uint16_t>(flags & ~(zeroFlag | signFlag | 0x0801));  // ZF, SF, OF, CF
        if (result == 0) flags |= zeroFlag;
        if (result & 0x80) flags |= signFlag;
    }
    // The displacement is consumed even when the jump is not taken, and counts from the next
    // instruction: 74 05 at 110h goes to 117h.
    void jumpShortIf(bool taken) {
        auto displacement = static_cast<int8_t>(byte());
        if (taken) ip = static_cast<uint16_t>(ip + displacement);
    }
    // The four general registers go in and come back; the interpreter's flags stay as they were
    // before the call.
    void callInterrupt(uint8_t number) {
        platform::Registers regs;
        regs.ax = ax, regs.bx = bx, regs.cx = cx, regs.dx = dx, regs.flags = flags;
        regs.ds = regs.es = sim::programPspSegment;
        pc.serviceInterrupt(number, regs, nullptr);  // INT 20h and 21h 4Ch end the run
        ax = regs.ax, bx = regs.bx, cx = regs.cx, dx = regs.dx;
    }

    void run() {
        for (int steps = 0; steps < 1000; ++steps) {
            uint16_t at = ip;
            uint8_t op = byte();
            if (op >= 0x50 && op <= 0x53) {
                // The order of the opcodes, not of the alphabet: 51h is CX and 53h is BX.
                uint16_t* regs[] = {&ax, &cx, &dx, &bx};
                stack.push_back(*regs[op - 0x50]);
            } else if (op >= 0x58 && op <= 0x5B) {
                uint16_t* regs[] = {&ax, &cx, &dx, &bx};
                *regs[op - 0x58] = pop();
            } else if (op == 0x9C) {
                stack.push_back(flags);
            } else if (op == 0x9D) {
                // POPF keeps just what this processor can hold, so a program that pushes the flags
                // again can tell processors apart.
                flags = sim::flagsAsRead(pc.processor(), pop());
            } else if (op == 0xB8) {
                ax = word();
            } else if (op == 0xBA) {
                dx = word();
            } else if (op == 0xB4) {
                ax = static_cast<uint16_t>((ax & 0xFF) | byte() << 8);
            } else if (op == 0x80 && pc.byteAt(sim::programPspSegment, ip) == 0xE4) {  // AND AH, imm8
                ++ip;
                // FFh in the low half preserves AL: F202h with mask 70h becomes 7002h.
                ax = static_cast<uint16_t>(ax & (byte() << 8 | 0xFF));
                setLogicFlags(static_cast<uint8_t>(ax >> 8));
            } else if (op == 0x84 && pc.byteAt(sim::programPspSegment, ip) == 0xC0) {  // TEST AL, AL
                ++ip;
                setLogicFlags(static_cast<uint8_t>(ax));
            } else if (op == 0x74) {
                jumpShortIf(flags & zeroFlag);
            } else if (op == 0x78) {
                jumpShortIf(flags & signFlag);
            } else if (op == 0xE9) {
                uint16_t displacement = word();
                // The sum wraps at 16 bits, so FFFDh jumps back by 3.
                ip = static_cast<uint16_t>(ip + displacement);
            } else if (op == 0xCD) {
                callInterrupt(byte());
            } else {
                // Back to the opcode, so that stoppedAt names the unknown instruction itself.
                ip = at;
                stoppedAt = at;
                return;
            }
        }
        throw std::logic_error("the check does not end");
    }
};

// The image to run, for the program function that run() calls.
std::vector<uint8_t> image;
// Points to a local of expectCheck, so it is good only during the run it was set for.
Interpreter* interpreter = nullptr;

void runCheck() {
    sim::Machine& pc = sim::currentMachine();
    // Done inside the run, once the machine is set up. The first 1000h bytes are enough for the
    // check at the start.
    for (size_t i = 0; i < image.size() && i < 0x1000; ++i)
        pc.byteAt(sim::programPspSegment, static_cast<uint16_t>(0x100 + i)) = image[i];
    interpreter->run();
}

struct Case {
    Processor processor;
    uint8_t dosMajor;
};

void expectCheck(const std::string& path, const std::string& name) {
    image = loadImage(path);
    ASSERT_GT(image.size(), 0x40u) << path;
    const std::string message = name + " needs an 80386 or later.\r\n";
    // DOS 1 answers the version call with major number 0, hence the zeros. Those runs must end by
    // the plain terminate, which carries no exit code.
    const Case refused[] = {{Processor::i8086, 3}, {Processor::i80186, 5}, {Processor::i80286, 2},
                            {Processor::i8086, 0}, {Processor::i80286, 0}};
    for (const Case& c : refused) {
        sim::Machine pc;
        pc.setProcessor(c.processor);
        pc.setDosVersion(c.dosMajor, 0);
        Interpreter check(pc);
        interpreter = &check;
        sim::RunResult r = pc.run(runCheck, "");
        SCOPED_TRACE(name + " on processor " + std::to_string(int(c.processor)) + ", DOS " + std::to_string(c.dosMajor));
        EXPECT_TRUE(r.terminated);
        EXPECT_EQ(r.plainTerminate, c.dosMajor == 0);  // DOS 1 has no INT 21h 4Ch
        EXPECT_EQ(r.exitCode, c.dosMajor == 0 ? 0 : 255);
        EXPECT_EQ(pc.standardOutput, message);
    }

    // No processor is set here, so the machine's default must pass the check.
    sim::Machine pc;
    Interpreter check(pc);
    interpreter = &check;
    uint16_t flagsBefore = check.flags;
    sim::RunResult r = pc.run(runCheck, "");
    EXPECT_FALSE(r.terminated) << name;
    EXPECT_EQ(pc.standardOutput, "") << name;
    EXPECT_EQ(pc.byteAt(sim::programPspSegment, check.stoppedAt), cli) << name;
    EXPECT_TRUE(check.stack.empty()) << name;
    // Compares bits 8 to 14 and leaves out the low byte, where AND and TEST change zero and sign.
    EXPECT_EQ(check.flags & 0x7F00, flagsBefore & 0x7F00) << name << ": the flags as they were";
}

TEST(ProcessorCheck, VokRefusesOlderProcessors) { expectCheck(VOK_EXE_PATH, "VOK"); }
TEST(ProcessorCheck, KivRefusesOlderProcessors) { expectCheck(KIV_COM_PATH, "KIV"); }

}  // namespace
