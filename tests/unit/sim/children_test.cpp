// EXEC: child programs on the same machine.
#include "sim_test.h"

#include <cstring>
#include <string>

namespace {

using namespace sim_test;

// Starts child programs through the simulator's EXEC call and checks what parent and child see of
// each other. execChild runs as the parent: it starts the program named here and records three
// register sets, one from EXEC and two from asking for the return code. A test clears the shared
// records, registers a handler for the child's name, sets the name and runs the parent. The
// handler either returns a fixed result or runs a second program on the same machine while the
// parent is still waiting.
const char* execName = nullptr;

void execChild() {
    const uint16_t psp = platform::ownSegment();
    // The first byte is the length of the text, 4, without the CR. The loop leaves out the
    // terminating zero and so writes six bytes at E0h of the PSP.
    const char tail[] = "\x04 a b\r";
    for (uint16_t i = 0; i < sizeof tail - 1; ++i)
        platform::pokeByte(psp, static_cast<uint16_t>(0xE0 + i), static_cast<uint8_t>(tail[i]));
    // Environment 0 lets the child inherit the parent's. The tail and the two FCBs at 5Ch and 6Ch
    // follow as offset and segment, all in the parent's PSP.
    platform::ExecParameterBlock block{0, 0xE0, psp, 0x5C, psp, 0x6C, psp};
    Registers regs;
    regs.ax = 0x4B00;
    platform::execProgram(execName, block, regs);
    results.push_back(regs);
    call(0x21, 0x4D00);
    // DOS hands out a child's return code once, so the second request must give 0.
    call(0x21, 0x4D00);
}

TEST(Exec, ChildGetsItsTailAndGivesItsReturnCode) {
    reset();
    sim::Machine machine;
    std::string childTail;
    machine.addChildProgram("C:\\DOS\\FOO.EXE", [&](const std::string& tail) {
        childTail = tail;
        return sim::Machine::ChildResult{5, 1};
    });
    // The child is registered in capitals; finding it under this name shows that case does not
    // matter.
    execName = "c:\\dos\\foo.exe";
    machine.run(execChild, "");
    EXPECT_EQ(childTail, " a b");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].carry());
    // AH holds how the child ended, 1, and AL its return code, 5.
    EXPECT_EQ(results[1].ax, 0x0105);
    EXPECT_EQ(results[2].ax, 0) << "the return code is given once";

    reset();
    execName = "C:\\DOS\\FOO.COM";
    machine.run(execChild, "");
    EXPECT_TRUE(results[0].carry());
    EXPECT_EQ(results[0].ax, 2) << "file not found";
}

sim::Machine* nestedMachine = nullptr;

void innerProgram() {
    // The PSP holds the length of the tail at 80h and its text from 81h on.
    std::string tail(reinterpret_cast<const char*>(platform::ownPsp()) + 0x81, platform::ownPsp()[0x80]);
    Registers regs;
    regs.ax = 0x4000;
    regs.bx = 1;
    regs.cx = static_cast<uint16_t>(tail.size());
    platform::interruptWithBuffer(regs, tail.data());
    platform::terminate(9);
}

void outerProgram() {
    execName = "VOK.EXE";
    execChild();
    // Read after the child has ended: the parent must find its own tail length again, not the
    // child's 4.
    seen.push_back(platform::ownPsp()[0x80]);
    seen.push_back(&sim::currentMachine() == nestedMachine);
}

TEST(Exec, ChildRunOnTheSameMachineLeavesTheParentIntact) {
    reset();
    sim::Machine machine;
    nestedMachine = &machine;
    machine.addChildProgram("VOK.EXE", [&](const std::string& tail) {
        // A nested run: the outer run on this machine is still inside its EXEC call.
        sim::RunResult result = machine.run(innerProgram, tail);
        return sim::Machine::ChildResult{result.exitCode, 0};
    });
    machine.run(outerProgram, " outer tail");
    EXPECT_EQ(machine.standardOutput, " a b");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::strlen(" outer tail"));
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(results.at(1).ax, 9) << "4Dh gives the child's code";
    EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0x81), ' ');
    EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0x82), 'o');
}

// A static of the programs below, in the programs' state as VOK's and KIV's are
// (program_state.ld): 7 in the image as loaded.
[[gnu::section("program_state")]] uint8_t loadedSeven = 7;

void childSeesItsOwn() {
    seen.push_back(loadedSeven);
    loadedSeven = 50;
    platform::terminate(0);
}

void parentKeepsItsOwn() {
    seen.push_back(loadedSeven);
    loadedSeven = 100;
    execName = "VOK.EXE";
    execChild();
    seen.push_back(loadedSeven);
}

TEST(Exec, EachRunStartsFromTheProgramsStaticStateAsLoaded) {
    reset();
    sim::Machine machine;
    machine.addChildProgram("VOK.EXE", [&](const std::string& tail) {
        return sim::Machine::ChildResult{machine.run(childSeesItsOwn, tail).exitCode, 0};
    });
    machine.run(parentKeepsItsOwn, "");
    machine.run(parentKeepsItsOwn, "");
    // Each run records the parent's 7, the child's 7 and the parent's 100. The child does not see
    // the parent's 100, its own 50 does not reach the parent, and the second run starts from 7
    // again.
    EXPECT_EQ(seen, (std::vector<uint8_t>{7, 7, 100, 7, 7, 100}));
}

}  // namespace
