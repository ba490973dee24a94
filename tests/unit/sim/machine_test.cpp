// The machine: far memory, what the program may write, calls that nothing serves, and the
// limit on a run.
#include "sim_test.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace sim_test;

// The far byte scan: the first match, none (offset + count), an empty range, and a range that
// would leave the segment.
TEST(FarMemory, ScanForByte) {
    sim::Machine machine;
    for (uint16_t i = 0; i < 8; ++i)
        machine.byteAt(0x2000, static_cast<uint16_t>(0x10 + i)) = "AB\0CD\0EF"[i];
    // Static because the lambdas below capture nothing: the plus sign turns them into the plain
    // function pointers that run() is given here.
    static uint16_t found[4];
    machine.run(+[] {
        // The zero bytes are at 12h and 15h. Starting at 13h passes over the first one, so the
        // next call has to find the second.
        found[0] = platform::scanForByte(0x2000, 0x10, 8, 0);
        found[1] = platform::scanForByte(0x2000, 0x13, 5, 0);
        found[2] = platform::scanForByte(0x2000, 0x10, 8, 'Z');
        // The byte at 10h is an 'A', so a scan that looked before checking the count would seem to
        // find it. For an empty range found and not found give the same offset.
        found[3] = platform::scanForByte(0x2000, 0x10, 0, 'A');
    }, "");
    EXPECT_EQ(found[0], 0x12);
    EXPECT_EQ(found[1], 0x15);
    EXPECT_EQ(found[2], 0x18);
    EXPECT_EQ(found[3], 0x10);
    // FFF0h + 10h is 10000h, so the "none" result of offset plus count would not fit in 16 bits.
    EXPECT_THROW(machine.run(+[] { platform::scanForByte(0x2000, 0xFFF0, 0x10, 0); }, ""), std::logic_error);
}

// A call to make and the text to look for in the exception's message.
struct Unimplemented {
    uint8_t number;
    uint16_t ax, bx;
    const char* named;
};
// The case under test, handed to callUnimplemented, which takes no arguments.
Unimplemented unimplemented;

void callUnimplemented() { call(unimplemented.number, unimplemented.ax, unimplemented.bx); }

TEST(Terminate, UnimplementedCallsThrow) {
    // Refusal can depend on the arguments: INT 10h 0E41h works on page 0, as
    // writeThroughPokesAndServices relies on, but not with BH = 1.
    const Unimplemented cases[] = {
        {0x21, 0x5B00, 0, "INT 21h AX=5B00h"},      {0x21, 0x3801, 0, "INT 21h AX=3801h"},
        {0x13, 0x0201, 0, "INT 13h AX=0201h"},      {0x10, 0x1003, 0, "INT 10h AX=1003h"},
        {0x10, 0x0E41, 0x0100, "INT 10h AX=0E41h"},  // page 1
        {0x2F, 0x4300, 0, "INT 2Fh AX=4300h"}};
    for (const Unimplemented& c : cases) {
        unimplemented = c;
        sim::Machine machine;
        try {
            machine.run(callUnimplemented, "");
            ADD_FAILURE() << c.named << " did not throw";
        } catch (const std::logic_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

// --- what the program wrote, and limits ----------------------------------------------------

void writeThroughPokesAndServices() {
    // Writes in a fixed order that the expected log follows: three pokes, the vector, the FCB and
    // the key store. The calls after those change memory as well, but not where the program says,
    // and must add nothing.
    platform::pokeByte(0x3000, 0x0005, 1);
    platform::pokeWord(0x3000, 0xFFFF, 0x0102);  // wraps within the segment
    platform::pokeByte(0xFFFF, 0x0010, 2);       // wraps at 1 MB
    Registers regs;
    // Vector 60h is the four bytes from 4 * 60h = 180h.
    regs.ax = 0x2560;
    regs.ds = 0x1234;
    regs.dx = 0x5678;
    platform::interrupt(0x21, regs);
    // Clearing the registers also sets SI to 0, where the test has put the name.
    regs = {};
    regs.ax = 0x2901;
    regs.ds = regs.es = 0x3100;
    regs.di = 0x100;
    platform::interrupt(0x21, regs);
    call(0x16, 0x0500, 0, 0x1234);
    // The machine's own writes: a poll types the scripted key, reads move the ring's head,
    // teletype writes video memory and the cursor, the clock clears its midnight flag.
    peekByte(0x40, 0x6C);
    // The stored key 1234h comes out first, then 'k', which is typed after the store.
    call(0x16, 0x0000);
    call(0x16, 0x0000);
    call(0x10, 0x0E41);
    call(0x1A, 0x0000);
    call(0x21, 0x2C00);
    call(0x21, 0x0C00);
}

TEST(ProgramWrites, PokesAndServicesThatWriteWhereTheProgramSays) {
    reset();
    sim::Machine machine;
    // Eleven bytes: ten characters and the NUL.
    std::memcpy(&machine.byteAt(0x3100, 0), "a:name.ext", 11);
    // Due just after the start, so the ring is still empty when the program stores its own key,
    // and that key gets the first slot at 41Eh.
    machine.queueKeys({{'k', 0.1}});
    machine.run(writeThroughPokesAndServices, "");
    // Linear addresses in the order written. The word poked at 3000:FFFF gives 3FFFFh and then
    // 30000h, and FFFF:0010 comes to 100000h, which wraps to 0.
    std::vector<uint32_t> expected = {0x30005, 0x3FFFF, 0x30000, 0x00000, 0x180, 0x181, 0x182, 0x183};
    for (uint32_t i = 0; i < 16; ++i)
        expected.push_back(0x31100 + i);  // the FCB at ES:DI
    for (uint32_t address : {0x41E, 0x41F, 0x41C, 0x41D})
        expected.push_back(address);  // the ring slot, then the tail pointer
    // The comparison includes the order and the count, so an extra write by the machine fails it
    // just as a missing one does.
    EXPECT_EQ(machine.programWrites(), expected);
    EXPECT_EQ(results.at(1).ax, 0x1234);
    EXPECT_EQ(results.at(2).al(), 'k') << "the scripted key came through the ring";

    machine.run(returnWithoutExit, "");
    EXPECT_EQ(machine.programWrites(), std::vector<uint32_t>{}) << "each run starts a new log";
}

TEST(ProgramWrites, ProgramMemoryIsItsBlockAndItsEnvironmentCopy) {
    sim::Machine machine;
    machine.setEnvironment({"PATH=" + std::string(40, 'p')}, 1024);
    machine.run(returnWithoutExit, "");
    const uint32_t env = sim::programEnvSegment * 16u, psp = sim::programPspSegment * 16u;
    const uint32_t envSize = machine.environmentBlockSize(sim::programEnvSegment);
    // PATH= and 40 characters with their NUL are 46 bytes, the end of the list makes 47, the count
    // word 49, and C:\VOK.EXE with its NUL 60. Whole paragraphs make it 64.
    EXPECT_EQ(envSize, 64u) << "60 bytes: variable, end of list, count word, path";
    EXPECT_EQ(machine.environmentBlockSize(machine.parentEnvironmentSegment()), 1024u);
    // Each range is tried at its first and last byte and just outside. The program's block is
    // 1000h paragraphs, so its last offset is FFFFh. MCBs and the parent's environment do not
    // belong to the program.
    const std::pair<uint32_t, bool> cases[] = {{env, true},
                                               {env + envSize - 1, true},
                                               {env + envSize, false},
                                               {env - 1, false},  // its MCB
                                               {psp - 16, false},
                                               {psp, true},
                                               {psp + 0xFFFF, true},
                                               {psp + 0x10000, false},
                                               {psp + 0x100000, true},  // wraps at 1 MB
                                               {machine.parentEnvironmentSegment() * 16u, false},
                                               {0x41E, false},
                                               {0, false}};
    for (const auto& [address, inside] : cases)
        EXPECT_EQ(machine.isProgramMemory(address), inside) << std::hex << address;
}

TEST(Terminate, MissingServicesAreToldApartFromFaults) {
    // The text serves only as a label in failure messages here; the exception's own members are
    // compared instead.
    const Unimplemented cases[] = {{0x21, 0x5B00, 0, "a DOS function"}, {0x13, 0x0201, 0, "no device's"}};
    for (const Unimplemented& c : cases) {
        SCOPED_TRACE(c.named);
        unimplemented = c;
        sim::Machine machine;
        try {
            machine.run(callUnimplemented, "");
            ADD_FAILURE() << "did not throw";
        } catch (const sim::NotImplemented& missing) {
            EXPECT_EQ(missing.number, c.number);
            EXPECT_EQ(missing.ax, c.ax);
        }
    }
    sim::Machine machine;
    try {
        machine.run(+[] {
            // Slots are two bytes wide and begin at 1Eh, so 21h falls between two of them.
            platform::pokeWord(0x40, 0x1A, 0x0021);  // a keyboard buffer pointer off the ring
            call(0x16, 0x0100);
        }, "");
        // Reached if the call accepts the bad pointer and returns as usual.
        ADD_FAILURE() << "did not throw";
    } catch (const sim::NotImplemented&) {
        // NotImplemented is also caught as std::logic_error, so its handler has to come first: the
        // first one that matches is taken.
        ADD_FAILURE() << "a broken keyboard buffer is a fault, not a missing service";
    } catch (const std::logic_error&) {
    }
}

// How many interrupts makeCalls issues, set by the test to sit at the limit or one above it.
int callsToMake = 0;
void makeCalls() {
    for (int i = 0; i < callsToMake; ++i)
        call(0x21, 0x1900);
}
// This program and the next two never return. They differ in what they repeat, an interrupt, a
// peek or a poke, to show that each of these counts against the limit.
void pollForever() {
    for (;;)
        call(0x16, 0x0100);
}
void peekForever() {
    for (;;)
        peekByte(0x40, 0x6C);
}
void pokeForever() {
    for (;;)
        platform::pokeByte(platform::ownSegment(), 0xF0, 0);
}

TEST(CallLimit, StopsAProgramThatWouldRunForever) {
    sim::Machine machine;
    machine.setCallLimit(50);
    // Exactly the limit is still allowed; the 51st call is the one that throws.
    callsToMake = 50;
    // If the count carried over, the second round would pass the limit at its first call.
    for (int run = 0; run < 2; ++run) {
        reset();
        machine.run(makeCalls, "");
        EXPECT_EQ(machine.callCount(), 50u) << "the count starts again with each run";
    }
    reset();
    callsToMake = 51;
    EXPECT_THROW(machine.run(makeCalls, ""), sim::RunawayProgram);
    for (void (*program)() : {pollForever, peekForever, pokeForever}) {
        reset();
        EXPECT_THROW(machine.run(program, ""), sim::RunawayProgram);
        // The call over the limit is itself counted before the exception is thrown.
        EXPECT_EQ(machine.callCount(), 51u);
    }
    // The exception that leaves run() has to clear the current machine just as a normal end does.
    EXPECT_THROW(sim::currentMachine(), std::logic_error) << "the run has ended";
}

}  // namespace
