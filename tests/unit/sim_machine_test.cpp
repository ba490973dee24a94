// The simulated PC, seen through the platform functions as a program sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/machine.h"

namespace {

using platform::peekByte;
using platform::peekWord;
using platform::Registers;

// The programs below are plain functions; they talk to their tests through these.
std::vector<uint8_t> seen;               // bytes a program collected
// call() appends here, so an index is the order of the calls. A program that uses
// platform::interrupt directly must append its registers itself, or the call leaves no entry and
// later indexes do not count it.
std::vector<Registers> results;          // registers after the calls a program made
std::vector<std::string> seenVariables;  // environment strings a program read
// Filled by readKeys() to show how far a waiting read moved the clock.
std::vector<double> seenTicks;           // the clock at points of a program

// Runs one interrupt with the given registers, the rest as Registers initializes them, and keeps
// the outcome twice: in results for the test and as the return value for the program.
Registers call(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    platform::interrupt(number, regs);
    results.push_back(regs);
    return regs;
}

// The collections are globals that outlive a test and that Machine::run() does not touch, so a
// test empties them before it runs a program whose entries it counts or indexes.
void reset() {
    seen.clear();
    results.clear();
    seenVariables.clear();
    seenTicks.clear();
}

// Skips the drive byte and takes the 11 bytes of name and extension as they lie in the FCB,
// blank-padded and without a dot: foo.txt reads "FOO     TXT".
std::string fcbText(const uint8_t* fcb) { return std::string(reinterpret_cast<const char*>(fcb + 1), 11); }

// --- PSP -----------------------------------------------------------------------------------

void copyPsp() {
    for (uint16_t i = 0; i < 256; ++i) {
        seen.push_back(platform::ownPsp()[i]);
        // The PSP is read both through the near pointer and through its segment. If the two
        // disagree, the bits of the stored byte are flipped, so that a test comparing it with the
        // expected value fails.
        if (peekByte(platform::ownSegment(), i) != platform::ownPsp()[i]) seen.back() ^= 0xFF;
    }
    // Entry 256, after the PSP's own bytes 0 to 255: 1 if the segment is the expected one.
    seen.push_back(platform::ownSegment() == sim::programPspSegment);
}

// A command tail and what DOS should make of it: drive byte and 11-character name for the FCB at
// 5Ch, then the same for the FCB at 6Ch. Drive 0 means that none was given; 3 is C:.
struct TailCase {
    const char* tail;
    uint8_t drive1;
    const char* name1;
    uint8_t drive2;
    const char* name2;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TailCase; failures then show the tail instead of the struct's raw bytes.
void PrintTo(const TailCase& c, std::ostream* out) { *out << '"' << c.tail << '"'; }

class PspTail : public testing::TestWithParam<TailCase> {};

// Runs copyPsp() with each tail and checks the copy in seen, whose indexes are PSP offsets. For "
// R 5" the length byte at 80h is 4, the text fills 81h to 84h and the carriage return stands at
// 85h, not counted in the length.
TEST_P(PspTail, TailAndFcbsAsDosFillsThem) {
    const TailCase& c = GetParam();
    reset();
    sim::Machine machine;
    machine.run(copyPsp, c.tail);
    // Asserted rather than expected, because the checks below index into seen.
    ASSERT_EQ(seen.size(), 257u);
    ASSERT_EQ(seen[256], 1) << "ownSegment() is the program's PSP";
    const size_t length = std::strlen(c.tail);
    EXPECT_EQ(seen[0x80], length);
    EXPECT_EQ(std::string(seen.begin() + 0x81, seen.begin() + 0x81 + static_cast<long>(length)), c.tail);
    EXPECT_EQ(seen[0x81 + length], '\r');
    EXPECT_EQ(seen[0x5C], c.drive1);
    EXPECT_EQ(fcbText(&seen[0x5C]), c.name1);
    EXPECT_EQ(seen[0x6C], c.drive2);
    EXPECT_EQ(fcbText(&seen[0x6C]), c.name2);
    // Bytes 12 to 15 of the two FCBs: 5Ch + 12 is 68h and 6Ch + 12 is 78h. They must be zero,
    // whatever was parsed.
    for (size_t i : {0x68u, 0x69u, 0x6Au, 0x6Bu, 0x78u, 0x79u, 0x7Au, 0x7Bu})
        EXPECT_EQ(seen[i], 0) << i;
}

// The tails cover a leading drive letter, separators such as the semicolon, a star that becomes
// question marks, names cut to 8 and 3 characters, and text that yields a blank name.
INSTANTIATE_TEST_SUITE_P(Tails, PspTail,
                         testing::Values(TailCase{" R 5", 0, "R          ", 0, "5          "},
                                         TailCase{" EC", 0, "EC         ", 0, "           "},
                                         TailCase{" \"Hello\"", 0, "           ", 0, "           "},
                                         TailCase{" c:foo.txt bar", 3, "FOO     TXT", 0, "BAR        "},
                                         TailCase{"  C", 0, "C          ", 0, "           "},
                                         TailCase{"", 0, "           ", 0, "           "},
                                         TailCase{" a;b", 0, "A          ", 0, "B          "},
                                         TailCase{" *.bat longfilename.text", 0, "????????BAT", 0,
                                                  "LONGFILETEX"},
                                         TailCase{" /x foo", 0, "           ", 0, "           "},
                                         // The second FCB starts at the blank after the first word.
                                         TailCase{" \"two words\"", 0, "           ", 0, "WORDS      "},
                                         TailCase{" a.b.c d", 0, "A       B  ", 0, "D          "}));

// The text starts at 81h and the PSP ends at FFh. With 126 characters the carriage return falls on
// 81h + 126 = FFh, the last byte; one more character would push it out, so run() refuses the tail.
TEST(Psp, TailLimitIs126Characters) {
    reset();
    sim::Machine machine;
    machine.run(copyPsp, std::string(126, 'x'));
    EXPECT_EQ(seen[0x80], 126);
    EXPECT_EQ(seen[0xFF], '\r');
    EXPECT_THROW(machine.run(copyPsp, std::string(127, 'x')), std::invalid_argument);
}

// Stores each word as three bytes in seen: its offset, then the low and the high byte. seenWord()
// relies on this layout and on the offsets fitting in a byte.
void readPspFields() {
    const uint16_t psp = platform::ownSegment();
    for (uint16_t offset : {0x02, 0x0A, 0x0C, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x2C}) {
        seen.push_back(static_cast<uint8_t>(offset));
        uint16_t value = peekWord(psp, offset);
        seen.push_back(static_cast<uint8_t>(value));
        seen.push_back(static_cast<uint8_t>(value >> 8));
    }
}

// Looks a word up among the triples left by readPspFields(). An offset that was not read is
// reported as a failure and gives 0, so the calling test goes on to its other checks.
uint16_t seenWord(uint8_t offset) {
    for (size_t i = 0; i + 2 < seen.size(); i += 3) {
        if (seen[i] == offset) return platform::pair(seen[i + 2], seen[i + 1]);
    }
    ADD_FAILURE() << "offset " << int{offset} << " not read";
    return 0;
}

TEST(Psp, FixedFieldsPointAtTheParentShell) {
    for (bool secondary : {false, true}) {
        SCOPED_TRACE(secondary ? "secondary shell" : "primary shell");
        reset();
        sim::Machine machine;
        // The shell is chosen before run(), since the PSP that run() builds names the parent's
        // segment.
        if (secondary) machine.useSecondaryShell({"A=1"});
        const uint16_t parent = secondary ? sim::secondaryPspSegment : sim::primaryPspSegment;
        machine.run(readPspFields, " x");
        // CDh 20h is the instruction INT 20h, which ends a program that jumps to offset 0 of its
        // PSP. At 50h, CDh 21h CBh is INT 21h followed by a far return, a callable entry to DOS.
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0), 0xCD);
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 1), 0x20);
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0x50), 0xCD);
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0x51), 0x21);
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0x52), 0xCB);
        // The first segment past the program's memory: A000h paragraphs are 640 KB.
        EXPECT_EQ(seenWord(0x02), 0xA000);
        EXPECT_EQ(seenWord(0x10), parent) << "INT 23h segment";
        EXPECT_EQ(seenWord(0x16), parent);
        EXPECT_EQ(seenWord(0x2C), sim::programEnvSegment);
        // The INT 22h-24h vectors as they stand in the vector table.
        for (uint8_t i = 0; i < 6; ++i) {
            // Three far pointers are six words. The vector of INT 22h lies at 22h * 4 = 88h in the
            // table and its copy at 0Ah in the PSP; with i = 3, the segment of INT 23h, PSP word
            // 10h is compared with 8Eh.
            EXPECT_EQ(seenWord(static_cast<uint8_t>(0x0A + 2 * i)),
                      machine.wordAt(0, static_cast<uint16_t>(0x88 + 2 * i)));
        }
    }
}

// --- environment blocks and the memory arena ---------------------------------------------

// The way a program finds its parent's environment: PSP word 10h, that PSP's word 2Ch, and
// the size from the MCB before the block.
void readParentEnvironment() {
    const uint16_t parent = peekWord(platform::ownSegment(), 0x10);
    const uint16_t env = peekWord(parent, 0x2C);
    // A memory control block takes the one paragraph right before the block it describes.
    const uint16_t mcb = static_cast<uint16_t>(env - 1);
    results.push_back({});
    results.back().ax = env;
    // Word 3 of the MCB counts paragraphs of 16 bytes: 64 of them give the 1024 that the test asks
    // for.
    results.back().bx = static_cast<uint16_t>(peekWord(mcb, 3) * 16);
    results.back().cx = peekByte(mcb, 0);
    results.back().dx = peekWord(parent, 0x16);
    // The inner loop stops on a string's closing zero and the outer increment steps over it. A
    // zero where the next string would begin is the end of the list; the block size bounds the
    // search for the next string.
    for (uint16_t i = 0; i < results.back().bx && peekByte(env, i) != 0; ++i) {
        std::string variable;
        for (; peekByte(env, i) != 0; ++i)
            variable += static_cast<char>(peekByte(env, i));
        seenVariables.push_back(variable);
    }
}

// Compares what a program finds by following segments through memory with what the Machine
// accessors report for the same block.
TEST(Environment, ParentBlockReachedThroughThePsp) {
    reset();
    sim::Machine machine;
    machine.setEnvironment({"PATH=C:\\DOS", "PROMPT=$P$G"}, 1024);
    machine.run(readParentEnvironment, "");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ax, machine.parentEnvironmentSegment());
    // Without a secondary shell the primary one is the parent, so both accessors name the same
    // block.
    EXPECT_EQ(results[0].ax, machine.primaryEnvironmentSegment());
    EXPECT_EQ(results[0].bx, 1024);
    EXPECT_EQ(results[0].cx, 'M');
    EXPECT_EQ(results[0].dx, sim::primaryPspSegment) << "the primary shell is its own parent";
    EXPECT_EQ(seenVariables, (std::vector<std::string>{"PATH=C:\\DOS", "PROMPT=$P$G"}));
    EXPECT_EQ(machine.environment(), seenVariables);
    EXPECT_EQ(machine.variable("PROMPT"), "$P$G");
    // A lookup needs the whole name in its exact case: neither the lower-case form nor the
    // beginning of PROMPT finds it.
    EXPECT_EQ(machine.variable("prompt"), std::nullopt);
    EXPECT_EQ(machine.variable("PRO"), std::nullopt);
}

// Up the chain: the parent, then its parent through word 16h.
void readShellChain() {
    const uint16_t parent = peekWord(platform::ownSegment(), 0x16);
    const uint16_t grandparent = peekWord(parent, 0x16);
    // The third entry asks for the parent of the grandparent. The primary shell names itself
    // there, which is how a program climbing the chain knows that it has reached the top.
    for (uint16_t psp : {parent, grandparent, peekWord(grandparent, 0x16)}) {
        const uint16_t env = peekWord(psp, 0x2C);
        results.push_back({});
        results.back().ax = psp;
        results.back().bx = env;
        results.back().cx = static_cast<uint16_t>(peekWord(static_cast<uint16_t>(env - 1), 3) * 16);
        results.back().dx = peekWord(psp, 0x10);
    }
}

// Three different sizes, 160, 256 and 320, show which shell's block each setter changes. The
// secondary shell starts with 256 bytes, and setEnvironment() then replaces its contents and size
// and leaves the primary's 160 alone.
TEST(Environment, SecondaryShellChain) {
    reset();
    sim::Machine machine;
    machine.setPrimaryEnvironment({"COMSPEC=C:\\COMMAND.COM"}, 160);
    machine.useSecondaryShell({"A=1"}, 256);
    machine.setEnvironment({"B=2", "C=3"}, 320);  // the parent's: the secondary shell's
    machine.run(readShellChain, "");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].ax, sim::secondaryPspSegment);
    EXPECT_EQ(results[0].bx, machine.parentEnvironmentSegment());
    EXPECT_EQ(results[0].cx, 320);
    EXPECT_EQ(results[1].ax, sim::primaryPspSegment);
    EXPECT_EQ(results[1].bx, machine.primaryEnvironmentSegment());
    EXPECT_EQ(results[1].cx, 160);
    EXPECT_EQ(results[2].ax, sim::primaryPspSegment);
    // Each shell's PSP holds its own segment in word 10h, unlike the program's PSP, where that
    // word leads to the parent.
    for (const Registers& shell : results)
        EXPECT_EQ(shell.dx, shell.ax) << "word 10h";
    EXPECT_NE(machine.parentEnvironmentSegment(), machine.primaryEnvironmentSegment());
    EXPECT_EQ(machine.environment(), (std::vector<std::string>{"B=2", "C=3"}));
    EXPECT_EQ(machine.primaryEnvironment(), (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM"}));
}

// One memory block as the MCB chain describes it. The member order is the one used by the braced
// lists in the Arena tests, and the defaulted comparison lets whole vectors be compared.
struct Block {
    uint16_t segment, owner, paragraphs;
    bool operator==(const Block&) const = default;
};

// Lets GoogleTest print a block in hexadecimal when two lists differ, instead of dumping its
// bytes.
std::ostream& operator<<(std::ostream& out, const Block& b) {
    return out << std::hex << b.segment << " owner " << b.owner << " size " << b.paragraphs;
}

// Walks the MCB chain as a memory map would; returns the owned blocks.
std::vector<Block> ownedBlocks(sim::Machine& machine) {
    std::vector<Block> owned;
    // The chain starts at the MCB of the primary shell's PSP, one paragraph below it; that is the
    // lowest block the tests look at.
    uint16_t mcb = sim::primaryPspSegment - 1;
    // Bounds the walk, so that a damaged chain that leads back into itself ends in a reported
    // failure rather than a hang.
    for (int guard = 0; guard < 100; ++guard) {
        const uint8_t type = machine.byteAt(mcb, 0);
        const Block block{static_cast<uint16_t>(mcb + 1), machine.wordAt(mcb, 1), machine.wordAt(mcb, 3)};
        EXPECT_TRUE(type == 'M' || type == 'Z') << "MCB at " << std::hex << mcb;
        // Without a valid type byte the size cannot be relied on to find the next MCB, so the walk
        // gives up with the blocks found so far.
        if (type != 'M' && type != 'Z') return owned;
        // Owner 0 marks a free block. These are left out, so gaps in the layout do not appear in
        // the expected lists.
        if (block.owner != 0) owned.push_back(block);
        // The next MCB follows the block directly: 0600h + 100h = 0700h, whose block is then
        // 0701h. The sum is taken in 32 bits because a wrong size could carry it past FFFFh and
        // wrap it to a plausible segment.
        const uint32_t next = uint32_t{block.segment} + block.paragraphs;
        if (type == 'Z') {
            EXPECT_EQ(next, 0xA000u) << "the last block ends at the top of memory";
            return owned;
        }
        mcb = static_cast<uint16_t>(next);
    }
    ADD_FAILURE() << "no end of the MCB chain";
    return owned;
}

// Builds machines with small, large and largest possible environment blocks and compares the owned
// blocks after a run with a list worked out by hand. ownedBlocks() checks on the way that the
// chain is unbroken up to A000h.
TEST(Arena, ChainIsConsistentForEveryLayout) {
    struct Layout {
        uint16_t primary;
        int secondary;  // block size, or 0 for none
        std::vector<std::string> parentVariables;
    };
    // The large sizes are exact fits. 0701h + 8FFh and 0C01h + 3FFh both end at 1000h, the limit
    // for the shells' blocks, and 0701h + 3FEh ends at 0AFFh, the MCB in front of the secondary
    // PSP at 0B00h.
    const Layout layouts[] = {{512, 0, {}},
                              {0x8FF * 16, 0, {"A=1"}},  // primary as large as fits
                              {1024, 2048, {"LONGER=" + std::string(100, 'v')}},
                              {0x3FE * 16, 0x3FF * 16, {}}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.primary);
        sim::Machine machine;
        // The primary block gets its size before a secondary shell is added, because
        // useSecondaryShell() refuses to work when that block reaches into the secondary's place.
        machine.setPrimaryEnvironment({}, layout.primary);
        if (layout.secondary != 0) machine.useSecondaryShell({}, static_cast<uint16_t>(layout.secondary));
        // This sets the parent's block, whichever shell that is, so it has to repeat the size
        // chosen for that shell to keep the layout under test.
        machine.setEnvironment(layout.parentVariables, layout.secondary != 0
                                                           ? static_cast<uint16_t>(layout.secondary)
                                                           : layout.primary);
        reset();
        machine.run(copyPsp, "");

        // The program's copy ends with a zero for the end of the list, a count word and the
        // program's path with its own zero: 1 + 2 + 10 + 1 = 14 bytes before the variables are
        // added.
        size_t copyBytes = 1 + 2 + std::strlen("C:\\VOK.EXE") + 1;
        for (const std::string& v : layout.parentVariables)
            copyBytes += v.size() + 1;
        // Each PSP block belongs to itself and an environment to the PSP that uses it. The gaps of
        // one paragraph between the segments are the MCBs: 0600h + 100h is 0700h, and the
        // environment starts at 0701h.
        std::vector<Block> expected = {{0x0600, 0x0600, 0x100},
                                       {0x0701, 0x0600, static_cast<uint16_t>(layout.primary / 16)}};
        if (layout.secondary != 0) {
            expected.push_back({0x0B00, 0x0B00, 0x100});
            expected.push_back({0x0C01, 0x0B00, static_cast<uint16_t>(layout.secondary / 16)});
        }
        // Rounded up to whole paragraphs: with "A=1" the copy has 14 + 4 = 18 bytes and takes 2.
        expected.push_back(
            {sim::programEnvSegment, sim::programPspSegment, static_cast<uint16_t>((copyBytes + 15) / 16)});
        expected.push_back({sim::programPspSegment, sim::programPspSegment, 0x1000});
        EXPECT_EQ(ownedBlocks(machine), expected);
    }
}

// Damages one MCB of the shell and one of the program before a run. The shell's must come through
// unrepaired, so that changes a program makes there last, while run() builds the program's own
// again.
TEST(Arena, RunLeavesTheShellsBlocksAlone) {
    sim::Machine machine;
    // PSP segment - 1 + 101h is the PSP segment + 100h, the MCB right behind the shell's 100h
    // paragraphs.
    machine.byteAt(sim::primaryPspSegment - 1 + 0x101, 0) = 'X';  // the environment's MCB
    machine.setWordAt(sim::programPspSegment - 1, 3, 0x10);
    reset();
    machine.run(copyPsp, "");
    EXPECT_EQ(machine.byteAt(sim::primaryPspSegment + 0x100, 0), 'X');
    EXPECT_EQ(machine.wordAt(sim::programPspSegment - 1, 3), 0x1000) << "the program's own are laid anew";
}

// Each refused size is one step past a limit or close to it, and the same setter is also used with
// a size that is accepted, so a check that is off by one shows up.
TEST(Arena, MisuseIsRejected) {
    sim::Machine machine;
    EXPECT_THROW(machine.setEnvironment({"A=1"}, 100), std::invalid_argument) << "not paragraphs";
    EXPECT_THROW(machine.setEnvironment({std::string(40, 'x')}, 32), std::invalid_argument);
    // 31 characters and their zero fill all 32 bytes, which leaves nothing for the zero that ends
    // the list. The 30 characters used further down leave exactly that one byte.
    EXPECT_THROW(machine.setEnvironment({std::string(31, 'x')}, 32), std::invalid_argument)
        << "no room for the end of the list";
    EXPECT_THROW(machine.setParentEnvironmentBytes(std::vector<uint8_t>(33, 'x'), 32), std::invalid_argument);
    // 0701h + 900h is 1001h, one paragraph past the limit of the shells' blocks.
    EXPECT_THROW(machine.setPrimaryEnvironment({}, 0x900 * 16), std::invalid_argument);
    // Accepted while the primary shell is alone. The block then ends at 0B00h, over the place of a
    // secondary PSP's MCB at 0AFFh, so the call after it must be refused.
    machine.setPrimaryEnvironment({}, 0x3FF * 16);
    EXPECT_THROW(machine.useSecondaryShell({}), std::invalid_argument) << "primary block too large";
    machine.setPrimaryEnvironment({}, 0x3FE * 16);
    EXPECT_THROW(machine.useSecondaryShell({}, 0x400 * 16), std::invalid_argument);
    machine.useSecondaryShell({});
    // With a secondary shell in place, the size that was accepted above no longer is.
    EXPECT_THROW(machine.setPrimaryEnvironment({}, 0x3FF * 16), std::invalid_argument);
    EXPECT_NO_THROW(machine.setEnvironment({std::string(30, 'x')}, 32)) << "just fits";

    // The program's copy has room for 0FFh paragraphs.
    machine.setEnvironment({std::string(4100, 'x')}, 8192);
    // The variable fits the parent's 8192 bytes, so setting it succeeds. The copy would need 4101
    // + 14 = 4115 bytes, or 258 paragraphs against the 255 there are, and that is found out when
    // the program starts.
    reset();
    EXPECT_THROW(machine.run(copyPsp, ""), std::invalid_argument);
}

// Takes a fixed 64 bytes, more than some copies hold, so the tests compare just the front of seen,
// up to the length they expect.
void copyOwnEnvironment() {
    const uint16_t env = peekWord(platform::ownSegment(), 0x2C);
    for (uint16_t i = 0; i < 64; ++i)
        seen.push_back(peekByte(env, i));
}

TEST(Environment, ProgramCopyCarriesVariablesAndPath) {
    reset();
    sim::Machine machine;
    machine.setEnvironment({"A=1", "BB=22"});
    machine.setProgramPath("C:\\BIN\\VOK.EXE");
    machine.run(copyOwnEnvironment, "");
    // The length is passed because the text contains zeros: 4 + 6 bytes of variables, 1 for the
    // end of the list, 2 for the count word and 15 for the path with its zero make 28.
    const std::string expected("A=1\0BB=22\0\0\x01\0C:\\BIN\\VOK.EXE\0", 28);
    EXPECT_EQ(std::string(seen.begin(), seen.begin() + 28), expected);
    EXPECT_EQ(machine.wordAt(sim::programEnvSegment - 1, 3), 2) << "28 bytes in 2 paragraphs";
}

// Counts its runs in the parent's COUNT=n, the way a program changes the parent's block.
void incrementCount() {
    // Keeps the program's own copy in seen. The test uses it to show that the copy holds the value
    // from before this run's change.
    copyOwnEnvironment();
    // PSP word 16h is the parent's PSP and word 2Ch of that its environment, so the poke reaches
    // the shell's block and not the copy.
    const uint16_t env = peekWord(peekWord(platform::ownSegment(), 0x16), 0x2C);
    const uint16_t digit = 6;  // "COUNT=" is the first variable
    // Adds one to the character itself, which gives a correct number for the digits 0 to 8.
    platform::pokeByte(env, digit, static_cast<uint8_t>(peekByte(env, digit) + 1));
}

// One machine serves all three runs, since the parent's block lives in its memory. The count goes
// from 0 to 3, while the third program was started with a copy that says 2.
TEST(Environment, ParentBlockPersistsAcrossRuns) {
    sim::Machine machine;
    machine.setEnvironment({"COUNT=0", "X=y"});
    for (int run = 0; run < 3; ++run) {
        reset();
        machine.run(incrementCount, "");
    }
    EXPECT_EQ(machine.variable("COUNT"), "3");
    EXPECT_EQ(machine.environment(), (std::vector<std::string>{"COUNT=3", "X=y"}));
    EXPECT_EQ(std::string(seen.begin(), seen.begin() + 8), std::string("COUNT=2\0", 8))
        << "the copy is taken when the program starts";
}

TEST(Environment, BrokenBlockEndsAtTheBlockEnd) {
    sim::Machine machine;
    // 4 + 12 bytes fill the 16-byte block to its last one. A reader must therefore stop at the
    // size given by the MCB, because no zero ends the second string.
    const std::string raw("A=1\0B=2222222222", 16);  // no terminator, no end marker
    machine.setParentEnvironmentBytes(std::vector<uint8_t>(raw.begin(), raw.end()), 16);
    EXPECT_EQ(machine.wordAt(static_cast<uint16_t>(machine.parentEnvironmentSegment() - 1), 3), 1);
    EXPECT_EQ(machine.environment(), (std::vector<std::string>{"A=1", "B=2222222222"}));
    // Offset 16 is the first byte after the block; an intact type letter shows that nothing was
    // written past the end.
    EXPECT_EQ(machine.byteAt(machine.parentEnvironmentSegment(), 16), 'M') << "the next MCB follows";
    reset();
    machine.run(copyOwnEnvironment, "");
    // The copy is well formed although its source is not: the last string gets its zero, then come
    // the end of the list and the count word.
    EXPECT_EQ(std::string(seen.begin(), seen.begin() + 20), std::string("A=1\0B=2222222222\0\0\x01\0", 20));
}

// Function 35h returns the vector in ES:BX. The pair is kept as decimal "segment:offset" text, the
// form in which the test builds its expected value.
void readInt2E() {
    Registers regs = call(0x21, 0x352E);
    seenVariables.push_back(std::to_string(regs.es) + ":" + std::to_string(regs.bx));
}

// The vector points into the primary shell, at 100h behind its PSP, or to a segment that belongs
// to neither shell. A program can tell from this whether the shell itself answers INT 2Eh.
TEST(Environment, Int2EOwnership) {
    for (bool owned : {true, false}) {
        reset();
        sim::Machine machine;
        machine.setInt2EOwnedByPrimary(owned);
        machine.run(readInt2E, "");
        const uint16_t segment = owned ? sim::primaryPspSegment : 0xF000;
        EXPECT_EQ(seenVariables.at(0),
                  std::to_string(segment) + ":" + std::to_string(owned ? 0x100 : 0x1234));
    }
}

// --- DOS services --------------------------------------------------------------------------

void writeHandles() {
    char out[] = "out\n", err[] = "err", dollar[] = "Hi$ignored";
    Registers regs;
    regs.ax = 0x4000;
    // Standard output, standard error and a handle that is not open.
    for (uint16_t handle : {1, 2, 7}) {
        regs.bx = handle;
        regs.cx = handle == 2 ? 3 : 4;
        // Carry goes in as the opposite of what should come out, so a service that forgets to set
        // or clear it is noticed.
        regs.flags = handle == 7 ? 0 : platform::carryFlag;
        platform::interruptWithBuffer(0x21, regs, handle == 2 ? err : out);
        results.push_back(regs);
        // The call returned the number of bytes written, or an error code, in AX, so the function
        // number has to be loaded again.
        regs.ax = 0x4000;
    }
    regs.ax = 0x0900;
    // Function 09h stops at the dollar sign and does not print it. Its registers are not kept, so
    // the next call is entry 3 in results.
    platform::interruptWithBuffer(0x21, regs, dollar);
    call(0x21, 0x0200, 0, 0, '!');
}

// The far byte scan: the first match, none (offset + count), an empty range, and a range that
// would leave the segment.
TEST(FarMemory, ScanForByte) {
    sim::Machine machine;
    // Bytes 10h to 17h hold A B 0 C D 0 E F, which puts the zeros at 12h and 15h.
    for (uint16_t i = 0; i < 8; ++i)
        machine.byteAt(0x2000, static_cast<uint16_t>(0x10 + i)) = "AB\0CD\0EF"[i];
    // Static, because a lambda that is to become a plain function pointer cannot capture a local
    // variable.
    static uint16_t found[4];
    machine.run(+[] {
        found[0] = platform::scanForByte(0x2000, 0x10, 8, 0);
        found[1] = platform::scanForByte(0x2000, 0x13, 5, 0);
        found[2] = platform::scanForByte(0x2000, 0x10, 8, 'Z');
        // With a count of 0 the result is the start offset, 10h, which is also where the A lies;
        // the value alone does not say whether there was a match.
        found[3] = platform::scanForByte(0x2000, 0x10, 0, 'A');
    }, "");
    EXPECT_EQ(found[0], 0x12);
    EXPECT_EQ(found[1], 0x15);
    EXPECT_EQ(found[2], 0x18);
    EXPECT_EQ(found[3], 0x10);
    // FFF0h + 10h is 10000h, one more than a 16-bit offset can hold.
    EXPECT_THROW(machine.run(+[] { platform::scanForByte(0x2000, 0xFFF0, 0x10, 0); }, ""), std::logic_error);
}

TEST(Dos, HandleAndCharacterOutput) {
    reset();
    sim::Machine machine;
    machine.run(writeHandles, "");
    // The pieces come from three services in the order of the calls: function 40h wrote "out" and
    // the line feed, 09h wrote "Hi" and 02h the exclamation mark.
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
    machine.run(copyPsp, "");
    EXPECT_EQ(machine.standardOutput, "") << "each run starts with empty output";
    EXPECT_EQ(machine.standardError, "");
}

// Sets vector 60h from DS:DX and reads it back. The setting call goes past call(), which cannot
// pass DS, so the first entry in results is the read.
void callMiscellaneous() {
    Registers regs;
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
    // Drives are counted from A: = 0 here, while FCBs count from A: = 1.
    EXPECT_EQ(results[1].al(), 2) << "drive C:";
    EXPECT_EQ(results[2].bx, sim::programPspSegment);
}

void callVersions() {
    call(0x21, 0x3000);
    // BX and DX go in with marks, so that the test can tell a call that returned values from one
    // that left the registers alone.
    call(0x21, 0x3306, 0x1111, 0, 0x2222);
}

TEST(Dos, VersionFunctions) {
    struct Case {
        uint8_t major, minor;
        uint16_t ax30, bx30, ax3306, bx3306, dx3306;
    };
    // AL holds the major version and AH the minor one in binary: 6.22 gives 16h and 06h, so 1606h,
    // and 3.30 gives 1E03h. Where 3306h is unknown, the marks 1111h and 2222h must come back.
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
    // Goes into AL. Bit 0 asks for leading separators to be skipped: ";name" gives NAME with 1 and
    // a blank name at offset 0 without it.
    uint8_t control;
    // AL on return: 0 for a plain name, 1 if it has wildcards, FFh for a drive that does not
    // exist.
    uint8_t result;
    uint8_t drive;
    const char* name;
    // SI on return, the offset of the first character that was not used. For "foo.txt" this is 7.
    uint16_t end;
};

// Programs take no arguments, so the test hands the control byte to parseAt3000() through this
// variable.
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
    // The drive byte is the upper-case letter less 40h and is stored even when the drive is
    // refused: q gives 51h - 40h = 17, and the digit 1 gives 31h - 40h, which is F1h in a byte.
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
        // A filler that is neither zero nor text, so the test can see which bytes the service
        // wrote and which it left.
        for (uint16_t i = 0; i < 0x120; ++i)
            machine.byteAt(0x3000, i) = 0xEE;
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
        // The service clears the four bytes behind the name, as the filler shows; the byte after
        // them, at 110h, must still hold it.
        for (uint16_t i = 12; i < 16; ++i)
            EXPECT_EQ(machine.byteAt(0x3000, 0x100 + i), 0);
        EXPECT_EQ(machine.byteAt(0x3000, 0x110), 0xEE) << "16 bytes written";
    }
}

// --- termination ---------------------------------------------------------------------------

void exitSeven() { platform::terminate(7); }
void exitPlain() { platform::terminatePlain(); }
// The low byte of AX is the exit code, here 3.
void exitThroughInt21() { call(0x21, 0x4C03); }
void exitThroughInt20() { call(0x20, 0); }
void returnWithoutExit() {}

// Tells apart an end with a code, an end without one and a plain return. The same machine is used
// for all of them, so a result left over from the run before would show.
TEST(Terminate, RunReportsHowTheProgramEnded) {
    struct Case {
        void (*program)();
        bool terminated, plain;
        uint8_t code;
    };
    const Case cases[] = {{exitSeven, true, false, 7},
                          {exitPlain, true, true, 0},
                          {exitThroughInt21, true, false, 3},
                          {exitThroughInt20, true, true, 0},
                          {returnWithoutExit, false, false, 0}};
    sim::Machine machine;
    for (const Case& c : cases) {
        sim::RunResult result = machine.run(c.program, "");
        EXPECT_EQ(result.terminated, c.terminated);
        EXPECT_EQ(result.plainTerminate, c.plain);
        EXPECT_EQ(result.exitCode, c.code);
    }
    // The platform functions reach the machine through currentMachine(), which is valid just while
    // run() is active, so a test cannot peek through them afterwards.
    EXPECT_THROW(sim::currentMachine(), std::logic_error) << "no program runs after run()";
    EXPECT_THROW(platform::peekByte(0, 0), std::logic_error);
}

// DOS 1 has no function 4Ch and returns from it: terminate then ends with INT 20h.
TEST(Terminate, Function4ChOnDos1FallsBackToInt20h) {
    sim::Machine machine;
    machine.setDosVersion(0, 0);
    // The code 7 is lost on this path: a plain end carries none.
    EXPECT_TRUE(machine.run(exitSeven, "").plainTerminate);
    EXPECT_TRUE(machine.run(exitPlain, "").plainTerminate);
}

// A service that the machine does not offer, and the text that identifies it.
// UnimplementedCallsThrow looks for the text in the error message;
// MissingServicesAreToldApartFromFaults uses it as a label.
struct Unimplemented {
    uint8_t number;
    uint16_t ax, bx;
    const char* named;
};
// Set before run(), since callUnimplemented() takes no arguments.
Unimplemented unimplemented;

void callUnimplemented() { call(unimplemented.number, unimplemented.ax, unimplemented.bx); }

// A call that is not simulated must stop the run with a message naming the interrupt and AX,
// rather than return with unchanged registers and let the program go on.
TEST(Terminate, UnimplementedCallsThrow) {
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

// --- Memory blocks ---------------------------------------------------------------------------

void resizeProgram() {
    // A shrink, a growth into what the shrink freed, and a request too large to be granted.
    for (uint16_t paragraphs : {0x10, 0x20, 0xFFFF}) {
        Registers regs;
        regs.ax = 0x4A00;
        regs.bx = paragraphs;
        regs.es = platform::ownSegment();
        platform::interrupt(0x21, regs);
        results.push_back(regs);
        // Reads the type byte of the MCB that should now follow the block. For FFFFh the sum wraps
        // around to the block's own MCB; the test does not look at that entry.
        seen.push_back(peekByte(static_cast<uint16_t>(platform::ownSegment() + paragraphs), 0));
    }
}

TEST(Memory, ResizeShrinksGrowsAndSaysHowFarItCan) {
    reset();
    sim::Machine machine;
    machine.run(resizeProgram, "");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].carry());
    EXPECT_EQ(seen[0], 'Z') << "what the shrink gave back is the free block at the top";
    EXPECT_FALSE(results[1].carry()) << "growing into the free block";
    EXPECT_EQ(seen[1], 'Z');
    // The size granted last. The refused third request has not changed it.
    EXPECT_EQ(machine.wordAt(sim::programPspSegment - 1, 3), 0x20);
    EXPECT_TRUE(results[2].carry());
    EXPECT_EQ(results[2].ax, 8) << "not enough memory";
    // On failure BX gives the largest size that could be granted, here all paragraphs up to A000h.
    EXPECT_EQ(results[2].bx, 0xA000 - sim::programPspSegment) << "the block and the free memory above";
}

// --- EXEC ----------------------------------------------------------------------------------

const char* execName = nullptr;

// Starts execName with the tail " a b" and then asks for its return code twice. It leaves three
// entries in results: EXEC itself and the two answers.
void execChild() {
    const uint16_t psp = platform::ownSegment();
    const char tail[] = "\x04 a b\r";
    // The tail has the form it takes in a PSP: length byte 4, four characters, carriage return.
    // One less than sizeof leaves out the C string's zero. At E0h it stays clear of the short tail
    // the program itself was given.
    for (uint16_t i = 0; i < sizeof tail - 1; ++i)
        platform::pokeByte(psp, static_cast<uint16_t>(0xE0 + i), static_cast<uint8_t>(tail[i]));
    // Environment 0 gives the child a copy of the caller's. The far pointers that follow, offset
    // before segment, name the tail and the program's own two FCBs.
    platform::ExecParameterBlock block{0, 0xE0, psp, 0x5C, psp, 0x6C, psp};
    Registers regs;
    regs.ax = 0x4B00;
    platform::execProgram(execName, block, regs);
    results.push_back(regs);
    call(0x21, 0x4D00);
    call(0x21, 0x4D00);
}

TEST(Exec, ChildGetsItsTailAndGivesItsReturnCode) {
    reset();
    sim::Machine machine;
    std::string childTail;
    // The child is a function of the test, not a simulated program. It is registered in capitals
    // and started in lower case, so names match regardless of case.
    machine.addChildProgram("C:\\DOS\\FOO.EXE", [&](const std::string& tail) {
        childTail = tail;
        return sim::Machine::ChildResult{5, 1};
    });
    execName = "c:\\dos\\foo.exe";
    machine.run(execChild, "");
    EXPECT_EQ(childTail, " a b");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].carry());
    // The low byte is the child's code 5 and the high byte the 1 that says how it ended.
    EXPECT_EQ(results[1].ax, 0x0105);
    EXPECT_EQ(results[2].ax, 0) << "the return code is given once";

    reset();
    // The same name with another extension is not registered, so EXEC reports an error and the
    // child is not called.
    execName = "C:\\DOS\\FOO.COM";
    machine.run(execChild, "");
    EXPECT_TRUE(results[0].carry());
    EXPECT_EQ(results[0].ax, 2) << "file not found";
}

// Lets outerProgram() check that its own machine is the current one again after the child.
sim::Machine* nestedMachine = nullptr;

// Writes its own command tail, taken from the PSP, to standard output, so the test can see that
// the nested run had a PSP of its own.
void innerProgram() {
    std::string tail(reinterpret_cast<const char*>(platform::ownPsp()) + 0x81, platform::ownPsp()[0x80]);
    Registers regs;
    regs.ax = 0x4000;
    regs.bx = 1;
    regs.cx = static_cast<uint16_t>(tail.size());
    platform::interruptWithBuffer(0x21, regs, tail.data());
    platform::terminate(9);
}

void outerProgram() {
    execName = "VOK.EXE";
    execChild();
    // Read after the child has ended. The child's PSP stood at the same segment with length 4, so
    // the old value proves that the parent's memory was put back.
    seen.push_back(platform::ownPsp()[0x80]);
    seen.push_back(&sim::currentMachine() == nestedMachine);
}

// The child's callback calls run() on the machine whose run() is still active. Afterwards the
// parent must find its PSP, its tail and its place as the current machine unchanged, while the
// child's output is kept.
TEST(Exec, ChildRunOnTheSameMachineLeavesTheParentIntact) {
    reset();
    sim::Machine machine;
    nestedMachine = &machine;
    machine.addChildProgram("VOK.EXE", [&](const std::string& tail) {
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

// --- BIOS video ----------------------------------------------------------------------------

void teletype(const char* text) {
    // Function 0Eh takes the character in AL. The cast to an unsigned byte keeps a negative char
    // from spilling into AH and changing the function.
    for (; *text != 0; ++text)
        call(0x10, static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(*text)));
}

// Positions go in DX as row and column. A and B fill columns 78 and 79, x and y go to row 1, two
// backspaces return to column 0 and Z replaces x, so the cursor is read at row 1, column 1.
void videoProgram() {
    call(0x10, 0x0200, 0, 0, 0x004E);  // row 0, column 78
    teletype("AB");                    // wraps to row 1
    teletype("xy\b\bZ\a");             // BS twice, BEL writes nothing
    Registers cursor = call(0x10, 0x0300);
    seen.push_back(cursor.dh());
    seen.push_back(cursor.dl());
    call(0x10, 0x0200, 0, 0, 0x1805);  // row 24: a line feed scrolls
    teletype("\n\rbottom");
    call(0x10, 0x0200, 0, 0, 0x1600);  // row 22, column 0
    call(0x10, 0x0800);
    call(0x10, 0x0F00);
}

// Prepares cells whose attributes differ from the default 07h, so that the test can follow both
// characters and colours through the scroll.
TEST(Video, TeletypeCursorAndScrolling) {
    reset();
    sim::Machine machine;
    machine.setScreenCell(1, 0, ' ', 0x4E);  // teletype keeps a cell's attribute
    machine.setScreenCell(23, 0, 'q', 0x1F);
    machine.setScreenCell(24, 5, 'w', 0x2A);  // the new bottom line takes this attribute
    machine.run(videoProgram, "");
    // The line feed on row 24 moved everything up a row: "AB" at the end of row 0 is gone and
    // row 1 ("xy", backspaced twice and overwritten by "Z") is row 0.
    EXPECT_EQ(machine.screenRow(0), "Zy" + std::string(78, ' '));
    EXPECT_EQ(machine.screenAttribute(0, 0), 0x4E);
    EXPECT_EQ(machine.screenAttribute(0, 1), 0x07);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], 1) << "row after the wrap";
    EXPECT_EQ(seen[1], 1) << "column after 'Z'";
    EXPECT_EQ(machine.screenCharacter(22, 0), 'q');
    EXPECT_EQ(machine.screenCharacter(23, 5), 'w');
    EXPECT_EQ(machine.screenRow(24).substr(0, 7), "bottom ");
    EXPECT_EQ(machine.screenAttribute(24, 0), 0x2A) << "the blank line's attribute stays";
    EXPECT_EQ(machine.screenAttribute(24, 79), 0x2A);
    EXPECT_EQ(machine.screenRow(25), std::string(80, ' ')) << "below the screen: untouched";
    EXPECT_EQ(machine.cursorRow(), 22);
    EXPECT_EQ(machine.cursorColumn(), 0);
    // The BIOS keeps the cursor at 40:50, column first and row second; both must agree with the
    // accessors.
    EXPECT_EQ(machine.byteAt(0x40, 0x50), 0);
    EXPECT_EQ(machine.byteAt(0x40, 0x51), 22);
    const Registers& read = results[results.size() - 2];
    EXPECT_EQ(read.ax, 0x1F71) << "character and attribute at the cursor";
    const Registers& mode = results.back();
    // 80 columns in AH, mode 3 in AL.
    EXPECT_EQ(mode.ax, 0x5003);
    EXPECT_EQ(mode.bh(), 0);
}

// Tests writes that run into a limit: five Z where the screen has two cells left, and a scroll
// window that cuts through three stars.
void writeRepeated() {
    call(0x10, 0x0200, 0, 0, 0x184E);  // row 24, column 78
    call(0x10, 0x0900 | 'Z', 0x002F, 5);
    Registers cursor = call(0x10, 0x0300);
    seen.push_back(cursor.dh());
    seen.push_back(cursor.dl());
    call(0x10, 0x0200, 0, 0, 0x0203);  // row 2, column 3
    call(0x10, 0x0900 | '*', 0x0031, 3);
    Registers regs;
    // The stars are in row 2, columns 3 to 5. Those in columns 3 and 4 move to row 1, the one in
    // column 5 stays, and the freed window row 3 is filled with the attribute in BH.
    regs.ax = 0x0601;  // scroll rows 1-3, columns 2-4 up by one
    regs.bx = 0x7000;
    regs.cx = 0x0102;
    regs.dx = 0x0304;
    platform::interrupt(0x10, regs);
    // A count of 0 in AL clears the whole window instead of moving it.
    regs.ax = 0x0600;  // blank rows 10-11 entirely
    regs.bx = 0x1E00;
    regs.cx = 0x0A00;
    regs.dx = 0x0B4F;
    platform::interrupt(0x10, regs);
}

TEST(Video, RepeatedWriteAndWindowScroll) {
    reset();
    sim::Machine machine;
    machine.setScreenCell(10, 40, 'k', 0x07);
    machine.run(writeRepeated, "");
    EXPECT_EQ(machine.screenRow(24).substr(78), "ZZ");
    EXPECT_EQ(machine.screenAttribute(24, 79), 0x2F);
    EXPECT_EQ(machine.screenRow(25).substr(0, 3), "   ") << "stops at the end of the screen";
    EXPECT_EQ(seen, (std::vector<uint8_t>{24, 78})) << "the cursor does not move";
    EXPECT_EQ(machine.screenRow(1).substr(0, 8), "   **   ");
    EXPECT_EQ(machine.screenAttribute(1, 3), 0x31);
    EXPECT_EQ(machine.screenRow(2).substr(0, 8), "     *  ") << "column 5 is outside the window";
    EXPECT_EQ(machine.screenAttribute(3, 3), 0x70);
    EXPECT_EQ(machine.screenAttribute(3, 5), 0x07);
    EXPECT_EQ(machine.screenCharacter(10, 40), ' ');
    EXPECT_EQ(machine.screenAttribute(11, 79), 0x1E);
    // Row 12 lies just below the cleared window and keeps the default attribute.
    EXPECT_EQ(machine.screenAttribute(12, 0), 0x07);
}

// --- speaker -------------------------------------------------------------------------------

void setDivisor(uint16_t divisor) {
    // Announces both bytes of a divisor for timer channel 2, low byte first; with the order
    // swapped, 1000 = 03E8h would arrive as E803h.
    platform::outPort(0x43, 0xB6);
    platform::outPort(0x42, static_cast<uint8_t>(divisor));
    platform::outPort(0x42, static_cast<uint8_t>(divisor >> 8));
}

void beep() {
    seen.push_back(platform::inPort(0x61));
    seen.push_back(platform::inPort(0x60));
    setDivisor(1193);
    for (int i = 0; i < 3; ++i)
        peekByte(0x40, 0x6C);
    platform::outPort(0x61, static_cast<uint8_t>(platform::inPort(0x61) | 3));
    // Needs no other time source, since each peek adds 1/8 tick: from 10.375 the loop takes 13 of
    // them to reach 12.0, and the gate closes at that moment.
    while (peekByte(0x40, 0x6C) < 12) {
    }
    platform::outPort(0x61, static_cast<uint8_t>(platform::inPort(0x61) & ~3));
}

TEST(Speaker, ToneFromGateOpenToClose) {
    reset();
    sim::Machine machine;
    machine.setTicks(10);
    machine.run(beep, "");
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x30, 0xFF}));
    // One tone, although the gate and the divisor were written separately: the divisor was set
    // while the speaker was still closed.
    ASSERT_EQ(machine.tones.size(), 1u);
    EXPECT_EQ(machine.tones[0].divisor, 1193);
    EXPECT_DOUBLE_EQ(machine.tones[0].startTick, 10.375) << "three polls of 1/8 tick";
    EXPECT_DOUBLE_EQ(machine.tones[0].endTick, 12.0);
    EXPECT_FALSE(machine.speakerSounding());
}

void melody() {
    platform::outPort(0x61, 0x31);  // timer gate only: silent
    platform::outPort(0x61, 0x30);
    platform::outPort(0x61, 0x33);
    setDivisor(1000);  // programmed after the gate opened: still one tone
    peekByte(0x40, 0x6C);
    peekByte(0x40, 0x6D);
    setDivisor(2000);  // a new pitch ends the first tone
    // One more poll, so the second tone lasts from 0.25 to 0.375.
    call(0x28, 0);
    platform::outPort(0x61, 0x30);
    setDivisor(3000);               // silent
    platform::outPort(0x61, 0x03);  // still sounding when the program ends
}

TEST(Speaker, PitchChangesSplitTones) {
    reset();
    sim::Machine machine;
    machine.run(melody, "");
    // Tones are listed when they end. The one opened by the last write is still running and is
    // seen through speakerSounding() alone.
    ASSERT_EQ(machine.tones.size(), 2u);
    EXPECT_EQ(machine.tones[0].divisor, 1000);
    EXPECT_DOUBLE_EQ(machine.tones[0].startTick, 0);
    EXPECT_DOUBLE_EQ(machine.tones[0].endTick, 0.25);
    EXPECT_EQ(machine.tones[1].divisor, 2000);
    EXPECT_DOUBLE_EQ(machine.tones[1].startTick, 0.25);
    EXPECT_DOUBLE_EQ(machine.tones[1].endTick, 0.375);
    EXPECT_TRUE(machine.speakerSounding());
}

// --- keyboard and clock --------------------------------------------------------------------

void readKeys() {
    // Function 01h looks at the next key without taking it, and 00h and 10h take one, waiting if
    // there is none. The first key is therefore seen twice and the second one must be waited for.
    call(0x16, 0x0100);
    call(0x16, 0x0000);
    call(0x16, 0x0100);
    call(0x16, 0x1000);
    seenTicks.push_back(sim::currentMachine().ticks());
}

TEST(Keyboard, KeysArriveAtTheirTick) {
    reset();
    sim::Machine machine;
    // Each key is a scan code and character with the tick at which it is typed: 1E61h is the key A
    // giving 'a'.
    machine.queueKeys({{0x1E61, 0}, {0x3062, 2.0}});
    EXPECT_EQ(machine.keysWaiting(), 2u);
    EXPECT_EQ(machine.byteAt(0x40, 0x1E), 0x61) << "a key due now is in the ring";
    machine.run(readKeys, "");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_FALSE(results[0].zero());
    EXPECT_EQ(results[0].ax, 0x1E61);
    EXPECT_EQ(results[1].ax, 0x1E61);
    EXPECT_TRUE(results[2].zero()) << "the second key is not there yet";
    EXPECT_EQ(results[3].ax, 0x3062);
    EXPECT_DOUBLE_EQ(seenTicks.at(0), 2.0) << "the read waited for the key";
    EXPECT_EQ(machine.keysWaiting(), 0u);
    // The first call finds nothing and returns. The read after it would wait for ever with no key
    // scripted, so the machine throws instead.
    EXPECT_THROW(machine.run(readKeys, ""), std::runtime_error) << "no key will ever come";
}

void flushAndRead() {
    // Function 0Ch empties the keyboard buffer and then runs the function in AL: 08h reads a key,
    // and 0 reads nothing.
    call(0x21, 0x0C08);
    call(0x21, 0x0C00);
}

TEST(Keyboard, FlushDiscardsKeysTypedAhead) {
    reset();
    sim::Machine machine;
    machine.queueText(std::string(18, 'x'));  // more than the ring holds: all typed ahead
    // Both arrive at tick 5. The first read waits until then and takes z, which leaves w in the
    // buffer for the second flush to discard.
    machine.queueKeys({{'z', 5}, {'w', 5}});
    machine.run(flushAndRead, "");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].al(), 'z');
    EXPECT_EQ(results[1].al(), 0);
    EXPECT_EQ(machine.keysWaiting(), 0u) << "'w' was typed before the second flush";
}

void readAllKeys() {
    // Function 05h stores a key as if it had been typed and returns 1 in AL if there is no room.
    call(0x16, 0x05FF, 0, 0x1234);  // the ring is full
    for (int i = 0; i < 20; ++i)
        seen.push_back(call(0x16, 0x0000).al());
    call(0x16, 0x0500, 0, 0x4800);  // up arrow
    // A key without a character takes two reads of function 08h: 0 first, then the scan code, 48h
    // for the up arrow.
    call(0x21, 0x0800);
    call(0x21, 0x0800);
    call(0x21, 0x0600, 0, 0, 0x00FF);  // DL = FFh: input
}

// Twenty keys are typed into a ring with room for 15; the rest must follow in order as the reads
// make room. Entry 0 in results is the refused store, 1 to 20 are the reads and 21 is the store
// that succeeds.
TEST(Keyboard, RingHoldsFifteenKeysAndMoreFollow) {
    reset();
    sim::Machine machine;
    const std::string text = "abcdefghijklmnopqrst";
    machine.queueText(text);
    EXPECT_EQ(machine.keysWaiting(), 20u);
    machine.run(readAllKeys, "");
    EXPECT_EQ(results.at(0).al(), 1) << "INT 16h 05h into a full ring";
    EXPECT_EQ(std::string(seen.begin(), seen.end()), text);
    EXPECT_EQ(results.at(21).al(), 0);
    EXPECT_EQ(results.at(22).al(), 0) << "an extended key comes as 0";
    EXPECT_EQ(results.at(23).al(), 0x48) << "and then its scan code";
    EXPECT_TRUE(results.at(24).zero()) << "function 06h: no key";
}

// Six polls in all. From 1800AEh the first gives 1800AFh; the peek reaches 1800B0h, a full day,
// and the count restarts at 0; INT 28h and INT 2Fh make it 1 and 2, and the last two reads give 3
// and 4.
void readClock() {
    call(0x1A, 0x0000);
    seen.push_back(peekByte(0x40, 0x6C));
    call(0x28, 0);
    call(0x2F, 0x1680);
    call(0x1A, 0x0000);
    call(0x1A, 0x0000);
}

TEST(Clock, PollsAdvanceTheTickCount) {
    reset();
    sim::Machine machine;
    // A whole tick for each poll keeps the expected counts exact.
    machine.setPollStep(1);
    machine.setTicks(0x1800AE + 0.5);
    EXPECT_EQ(machine.byteAt(0x40, 0x6C), 0xAE);
    EXPECT_EQ(machine.byteAt(0x40, 0x6C), 0xAE) << "reading from the test does not poll";
    machine.run(readClock, "");
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].cx, 0x0018);
    EXPECT_EQ(results[0].dx, 0x00AF);
    EXPECT_EQ(results[0].al(), 0);
    EXPECT_EQ(seen.at(0), 0) << "the peek advanced past midnight";
    EXPECT_EQ(results[2].al(), 0) << "INT 2Fh 1680h";
    EXPECT_EQ(results[3].cx, 0);
    EXPECT_EQ(results[3].dx, 3) << "peek, INT 28h and 1680h were polls too";
    EXPECT_EQ(results[3].al(), 1) << "midnight passed";
    EXPECT_EQ(results[4].al(), 0) << "the flag is given once";
    // ticks() does not restart at midnight as the BIOS count does, so it shows all six polls.
    EXPECT_DOUBLE_EQ(machine.ticks(), 0x1800AE + 0.5 + 6);
}

// --- what the program wrote, and limits ----------------------------------------------------

void writeThroughPokesAndServices() {
    // Each write tests another way of forming the address. The high byte of the word at 3000:FFFF
    // lands at 3000:0000, and FFFF:0010 is 100000h, which wraps to 0.
    platform::pokeByte(0x3000, 0x0005, 1);
    platform::pokeWord(0x3000, 0xFFFF, 0x0102);  // wraps within the segment
    platform::pokeByte(0xFFFF, 0x0010, 2);       // wraps at 1 MB
    Registers regs;
    regs.ax = 0x2560;
    regs.ds = 0x1234;
    regs.dx = 0x5678;
    platform::interrupt(0x21, regs);
    regs = {};
    regs.ax = 0x2901;
    regs.ds = regs.es = 0x3100;
    regs.di = 0x100;
    platform::interrupt(0x21, regs);
    call(0x16, 0x0500, 0, 0x1234);
    // The machine's own writes: a poll types the scripted key, reads move the ring's head,
    // teletype writes video memory and the cursor, the clock clears its midnight flag.
    peekByte(0x40, 0x6C);
    // Takes the key stored by the program itself; the read after it takes the scripted one.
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
    std::memcpy(&machine.byteAt(0x3100, 0), "a:name.ext", 11);
    // Due a little after the start. A key due at 0 would be in the ring before the program runs
    // and would hold the first slot, 41Eh, where the test expects the program's own key.
    machine.queueKeys({{'k', 0.1}});
    machine.run(writeThroughPokesAndServices, "");
    // Linear addresses in the order of the writes. The vector of INT 60h lies at 60h * 4 = 180h
    // and takes four bytes, offset before segment.
    std::vector<uint32_t> expected = {0x30005, 0x3FFFF, 0x30000, 0x00000, 0x180, 0x181, 0x182, 0x183};
    for (uint32_t i = 0; i < 16; ++i)
        expected.push_back(0x31100 + i);  // the FCB at ES:DI
    for (uint32_t address : {0x41E, 0x41F, 0x41C, 0x41D})
        expected.push_back(address);  // the ring slot, then the tail pointer
    // An exact comparison, so a logged write of the machine itself, such as the one to video
    // memory, would fail it as surely as one left out.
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
    // The size is that of the block in whole paragraphs, so the 60 bytes used count as 64, and the
    // 4 spare bytes belong to the program as well.
    const uint32_t envSize = machine.environmentBlockSize(sim::programEnvSegment);
    EXPECT_EQ(envSize, 64u) << "60 bytes: variable, end of list, count word, path";
    EXPECT_EQ(machine.environmentBlockSize(machine.parentEnvironmentSegment()), 1024u);
    // Each range is tested at its first and last byte and just outside. The program's block has
    // 1000h paragraphs, which is 10000h bytes, so psp + FFFFh is its last one.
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

// A call to a service that is not simulated raises NotImplemented with the interrupt number and
// AX, while damage done by the program raises another std::logic_error. A caller can thus tell a
// limit of the simulation from a broken program.
TEST(Terminate, MissingServicesAreToldApartFromFaults) {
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
            // 40:1A is the ring's head pointer. Keys take two bytes each from 1Eh on, so slots
            // start at even offsets and 21h falls between two of them.
            platform::pokeWord(0x40, 0x1A, 0x0021);  // a keyboard buffer pointer off the ring
            call(0x16, 0x0100);
        }, "");
        ADD_FAILURE() << "did not throw";
    } catch (const sim::NotImplemented&) {
        // This handler has to stand before the one for std::logic_error, which would catch
        // NotImplemented as well and hide the difference.
        ADD_FAILURE() << "a broken keyboard buffer is a fault, not a missing service";
    } catch (const std::logic_error&) {
    }
}

// Read by makeCalls(), which runs as a program and so takes no arguments.
int callsToMake = 0;
void makeCalls() {
    for (int i = 0; i < callsToMake; ++i)
        call(0x21, 0x1900);
}
// This and the next two loop for ever through an interrupt, a read and a write in turn. If one of
// these did not count as a call, its run would never end.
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
    // The limit is the last number allowed: 50 calls pass and the 51st throws.
    machine.setCallLimit(50);
    callsToMake = 50;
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
        // The call that breaks the limit is counted too, which makes 51.
        EXPECT_EQ(machine.callCount(), 51u);
    }
    // The exception must leave the machine as an ordinary end does, with no program current.
    EXPECT_THROW(sim::currentMachine(), std::logic_error) << "the run has ended";
}

}  // namespace
