// DOS services: handle and character output, vectors, versions, FCB parsing, termination and
// memory resize.
#include "sim_test.h"

#include <cstring>
#include <stdexcept>

namespace {

using namespace sim_test;

// --- DOS services --------------------------------------------------------------------------

void writeHandles() {
    char out[] = "out\n", err[] = "err", dollar[] = "Hi$ignored";
    Registers regs;
    regs.ax = 0x4000;
    for (uint16_t handle : {1, 2, 7}) {
        regs.bx = handle;
        regs.cx = handle == 2 ? 3 : 4;
        // The carry flag starts out opposite to the expected result, so the call must clear it on
        // success and set it for handle 7, which is not open.
        regs.flags = handle == 7 ? 0 : platform::carryFlag;
        platform::interruptWithBuffer(regs, handle == 2 ? err : out);
        results.push_back(regs);
        // The call has replaced AX with the byte count or the error code, so the function number
        // is loaded again.
        regs.ax = 0x4000;
    }
    // Function 09h writes up to the dollar sign, so "ignored" must not appear in the output.
    regs.ax = 0x0900;
    platform::interruptWithBuffer(regs, dollar);
    call(0x21, 0x0200, 0, 0, '!');
}


TEST(Dos, HandleAndCharacterOutput) {
    reset();
    sim::Machine machine;
    machine.run(writeHandles, "");
    EXPECT_EQ(machine.standardOutput, "out\nHi!");
    EXPECT_EQ(machine.standardError, "err");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].ax, 4);
    EXPECT_FALSE(results[0].carry());
    EXPECT_EQ(results[1].ax, 3);
    EXPECT_FALSE(results[1].carry());
    EXPECT_EQ(results[2].ax, 6) << "invalid handle";
    EXPECT_TRUE(results[2].carry());

    reset();
    // The same machine runs again, with a program that writes nothing, to show that the earlier
    // output is gone.
    machine.run(returnWithoutExit, "");
    EXPECT_EQ(machine.standardOutput, "") << "each run starts with empty output";
    EXPECT_EQ(machine.standardError, "");
}

void callMiscellaneous() {
    Registers regs;
    // Function 25h sets vector 60h from DS:DX, and 35h below reads it back into ES:BX. The first
    // call is not recorded, so the results start with the 35h one.
    regs.ax = 0x2560;
    regs.ds = 0x1234;
    regs.dx = 0x5678;
    platform::interrupt(0x21, regs);
    call(0x21, 0x3560);
    call(0x21, 0x1900);
    call(0x21, 0x6200);
}

TEST(Dos, VectorsDriveAndPsp) {
    reset();
    sim::Machine machine;
    machine.run(callMiscellaneous, "");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].es, 0x1234);
    EXPECT_EQ(results[0].bx, 0x5678);
    // Function 19h counts drives from 0 for A:, so 2 is C:.
    EXPECT_EQ(results[1].al(), 2) << "drive C:";
    EXPECT_EQ(results[2].bx, sim::programPspSegment);
}

void callVersions() {
    call(0x21, 0x3000);
    // BX and DX carry marker values, so a version without the function can be seen to leave them
    // alone.
    call(0x21, 0x3306, 0x1111, 0, 0x2222);
}

TEST(Dos, VersionFunctions) {
    struct Case {
        uint8_t major, minor;
        uint16_t ax30, bx30, ax3306, bx3306, dx3306;
    };
    // The major version comes back in AL and the minor in AH: 6.22 is 0x1606, as 22 is 16h. DOS
    // 3.30 refuses 3306h with AL = FFh and leaves both markers. For version 0.0 only AL changes,
    // to 0, so AH still holds the function number.
    const Case cases[] = {{6, 22, 0x1606, 0xFF00, 0x3306, 0x1606, 0},
                          {5, 0, 0x0005, 0xFF00, 0x3306, 0x0005, 0},
                          {3, 30, 0x1E03, 0xFF00, 0x33FF, 0x1111, 0x2222},  // no 3306h before DOS 5
                          {0, 0, 0x3000, 0x0000, 0x3300, 0x1111, 0x2222}};  // DOS 1: AL = 0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major);
        reset();
        sim::Machine machine;
        machine.setDosVersion(c.major, c.minor);
        machine.run(callVersions, "");
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].ax, c.ax30);
        EXPECT_EQ(results[0].bx, c.bx30);
        EXPECT_EQ(results[1].ax, c.ax3306);
        EXPECT_EQ(results[1].bx, c.bx3306);
        EXPECT_EQ(results[1].dx, c.dx3306);
        EXPECT_FALSE(results[1].carry());
    }
}

// INT 21h 29h on a string at 3000:0000 into an FCB at 3000:0100.
struct ParseCase {
    const char* text;
    // Bit 0 asks for leading separators to be skipped.
    uint8_t control;
    // AL after the call: 0 for a plain name, 1 when the name holds wildcards, FFh for an invalid
    // drive.
    uint8_t result;
    uint8_t drive;
    const char* name;
    // SI after the call, the offset of the first character not parsed.
    uint16_t end;
};

// The program takes no arguments, so the test passes the control byte through this variable before
// each run.
uint8_t parseControl = 0;

void parseAt3000() {
    Registers regs;
    regs.ax = static_cast<uint16_t>(0x2900 | parseControl);
    regs.ds = regs.es = 0x3000;
    regs.si = 0;
    regs.di = 0x100;
    platform::interrupt(0x21, regs);
    results.push_back(regs);
}

TEST(Dos, ParseFileName) {
    // In the second case the two blanks are skipped, a: gives drive 1, * fills the name with eight
    // question marks, and parsing stops at offset 7, the blank before rest. The drive byte is the
    // letter's place in the alphabet, even when the drive is invalid: Q is 17, and the digit 1
    // gives 31h - 40h = F1h. A name that is too long is cut to eight and three characters, yet SI
    // moves past all 17. Without bit 0 a leading semicolon ends the parse at once.
    const ParseCase cases[] = {
        {"foo.txt", 1, 0x00, 0, "FOO     TXT", 7}, {"  a:*.c rest", 1, 0x01, 1, "????????C  ", 7},
        {"fo?.b*", 0, 0x01, 0, "FO?     B??", 6},  {"q:x", 1, 0xFF, 17, "X          ", 3},
        {"1:x", 1, 0xFF, 0xF1, "X          ", 3},  {";name", 1, 0x00, 0, "NAME       ", 5},
        {";name", 0, 0x00, 0, "           ", 0},   {"longfilename.text", 0, 0x00, 0, "LONGFILETEX", 17},
        {".ext", 0, 0x00, 0, "        EXT", 4},    {"\"Hello\"", 1, 0x00, 0, "           ", 0},
        {"a\\b", 0, 0x00, 0, "A          ", 1},    {"x+y", 0, 0x00, 0, "X          ", 1}};
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        sim::Machine machine;
        // The EEh filling makes bytes that the call does not write recognizable.
        for (uint16_t i = 0; i < 0x120; ++i)
            machine.byteAt(0x3000, i) = 0xEE;
        // The terminating zero is copied too, so the name ends there and does not run on into the
        // filling.
        std::memcpy(&machine.byteAt(0x3000, 0), c.text, std::strlen(c.text) + 1);
        reset();
        parseControl = c.control;
        machine.run(parseAt3000, "");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].al(), c.result);
        EXPECT_EQ(results[0].si, c.end);
        EXPECT_EQ(results[0].di, 0x100);
        EXPECT_EQ(machine.byteAt(0x3000, 0x100), c.drive);
        EXPECT_EQ(fcbText(&machine.byteAt(0x3000, 0x100)), c.name);
        for (uint16_t i = 12; i < 16; ++i)
            EXPECT_EQ(machine.byteAt(0x3000, 0x100 + i), 0);
        EXPECT_EQ(machine.byteAt(0x3000, 0x110), 0xEE) << "16 bytes written";
    }
}

// --- termination ---------------------------------------------------------------------------

void exitSeven() { platform::terminate(7); }
void exitPlain() { platform::terminatePlain(); }
// The program ends through the raw interrupt and not through the platform's function; the run must
// report it the same way.
void exitThroughInt21() { call(0x21, 0x4C03); }
void exitThroughInt20() { call(0x20, 0); }

TEST(Terminate, RunReportsHowTheProgramEnded) {
    struct Case {
        void (*program)();
        bool terminated, plain;
        uint8_t code;
    };
    // Function 4Ch passes an exit code and INT 20h does not, so the latter counts as a plain end
    // with code 0. A program that simply returns is reported as not terminated.
    const Case cases[] = {{exitSeven, true, false, 7},
                          {exitPlain, true, true, 0},
                          {exitThroughInt21, true, false, 3},
                          {exitThroughInt20, true, true, 0},
                          {returnWithoutExit, false, false, 0}};
    // One machine serves all the cases, so the outcome of one run must not show in the next.
    sim::Machine machine;
    for (const Case& c : cases) {
        sim::RunResult result = machine.run(c.program, "");
        EXPECT_EQ(result.terminated, c.terminated);
        EXPECT_EQ(result.plainTerminate, c.plain);
        EXPECT_EQ(result.exitCode, c.code);
    }
    EXPECT_THROW(sim::currentMachine(), std::logic_error) << "no program runs after run()";
    EXPECT_THROW(platform::peekByte(0, 0), std::logic_error);
}

// DOS 1 has no function 4Ch and returns from it: terminate then ends with INT 20h.
TEST(Terminate, Function4ChOnDos1FallsBackToInt20h) {
    sim::Machine machine;
    // Version 0.0 is how the simulator is told to act as DOS 1.
    machine.setDosVersion(0, 0);
    EXPECT_TRUE(machine.run(exitSeven, "").plainTerminate);
    EXPECT_TRUE(machine.run(exitPlain, "").plainTerminate);
}

// --- Memory blocks ---------------------------------------------------------------------------

void resizeProgram() {
    // The sizes shrink the block, let it grow into what was freed, and then ask for more than
    // there is. The order matters, since the second call depends on the space the first gave back.
    for (uint16_t paragraphs : {0x10, 0x20, 0xFFFF}) {
        Registers regs;
        regs.ax = 0x4A00;
        regs.bx = paragraphs;
        regs.es = platform::ownSegment();
        platform::interrupt(0x21, regs);
        results.push_back(regs);
        // A memory block's header lies one paragraph before the block, so the header of the next
        // block is found at the program's segment plus the new size. For 0xFFFF the sum wraps to
        // the program's own header, and the test does not look at that value.
        seen.push_back(peekByte(static_cast<uint16_t>(platform::ownSegment() + paragraphs), 0));
    }
}

TEST(Memory, ResizeShrinksGrowsAndSaysHowFarItCan) {
    reset();
    sim::Machine machine;
    machine.run(resizeProgram, "");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].carry());
    // Z in the first byte of a header marks the last block of the chain.
    EXPECT_EQ(seen[0], 'Z') << "what the shrink gave back is the free block at the top";
    EXPECT_FALSE(results[1].carry()) << "growing into the free block";
    EXPECT_EQ(seen[1], 'Z');
    // The word at offset 3 of the header is the block's size in paragraphs. It is read after the
    // third call, so a refused request must leave the 20h in place.
    EXPECT_EQ(machine.wordAt(sim::programPspSegment - 1, 3), 0x20);
    EXPECT_TRUE(results[2].carry());
    EXPECT_EQ(results[2].ax, 8) << "not enough memory";
    // A refused resize gives the largest possible size in BX, here everything from the program's
    // segment up to A000h, the end of conventional memory.
    EXPECT_EQ(results[2].bx, 0xA000 - sim::programPspSegment) << "the block and the free memory above";
}

}  // namespace
