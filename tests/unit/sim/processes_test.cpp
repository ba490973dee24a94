// The processes in memory: the program's PSP, the environment blocks, the MCB chain.
#include "sim_test.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace sim_test;

// --- PSP -----------------------------------------------------------------------------------

void copyPsp() {
    // Reads the PSP by both routes, the pointer and the far peek. Where they differ the stored
    // byte is inverted, so that the comparison made later on that byte fails.
    for (uint16_t i = 0; i < 256; ++i) {
        seen.push_back(platform::ownPsp()[i]);
        if (peekByte(platform::ownSegment(), i) != platform::ownPsp()[i]) seen.back() ^= 0xFF;
    }
    // Entry 256, just after the PSP's own bytes, is this flag.
    seen.push_back(platform::ownSegment() == sim::programPspSegment);
}

// A command tail and what the two FCBs in the PSP should hold for it: the first at 5Ch, the second
// at 6Ch, each with a drive byte and an 11-character name.
struct TailCase {
    const char* tail;
    uint8_t drive1;
    const char* name1;
    uint8_t drive2;
    const char* name2;
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter as its
// tail instead of as raw bytes.
void PrintTo(const TailCase& c, std::ostream* out) { *out << '"' << c.tail << '"'; }

class PspTail : public testing::TestWithParam<TailCase> {};

TEST_P(PspTail, TailAndFcbsAsDosFillsThem) {
    const TailCase& c = GetParam();
    reset();
    sim::Machine machine;
    machine.run(copyPsp, c.tail);
    ASSERT_EQ(seen.size(), 257u);
    ASSERT_EQ(seen[256], 1) << "ownSegment() is the program's PSP";
    const size_t length = std::strlen(c.tail);
    // The count leaves out the carriage return, which still follows the text.
    EXPECT_EQ(seen[0x80], length);
    EXPECT_EQ(std::string(seen.begin() + 0x81, seen.begin() + 0x81 + static_cast<long>(length)), c.tail);
    EXPECT_EQ(seen[0x81 + length], '\r');
    EXPECT_EQ(seen[0x5C], c.drive1);
    EXPECT_EQ(fcbText(&seen[0x5C]), c.name1);
    EXPECT_EQ(seen[0x6C], c.drive2);
    EXPECT_EQ(fcbText(&seen[0x6C]), c.name2);
    // These are bytes 12 to 15 of each FCB: 5Ch + 12 = 68h and 6Ch + 12 = 78h.
    for (size_t i : {0x68u, 0x69u, 0x6Au, 0x6Bu, 0x78u, 0x79u, 0x7Au, 0x7Bu})
        EXPECT_EQ(seen[i], 0) << i;
}

// The second FCB is parsed from where the first word ended. " a;b" gives A and B because the
// semicolon separates; " /x foo" stops at the slash both times, so both names stay blank. A
// further dot ends a name, so "a.b.c" leaves A and B.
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

// The text starts at 81h, so 126 characters end at FEh and the carriage return takes FFh, the last
// byte of the PSP. One more would push it out, and run() refuses that tail.
TEST(Psp, TailLimitIs126Characters) {
    reset();
    sim::Machine machine;
    machine.run(copyPsp, std::string(126, 'x'));
    EXPECT_EQ(seen[0x80], 126);
    EXPECT_EQ(seen[0xFF], '\r');
    EXPECT_THROW(machine.run(copyPsp, std::string(127, 'x')), std::invalid_argument);
}

// Records three bytes for each field, the offset and then the value's low and high byte, which is
// the layout seenWord searches.
void readPspFields() {
    const uint16_t psp = platform::ownSegment();
    for (uint16_t offset : {0x02, 0x0A, 0x0C, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x2C}) {
        seen.push_back(static_cast<uint8_t>(offset));
        uint16_t value = peekWord(psp, offset);
        seen.push_back(static_cast<uint8_t>(value));
        seen.push_back(static_cast<uint8_t>(value >> 8));
    }
}

// Finds a word recorded by readPspFields. An offset that was not read fails the test and gives 0,
// so the caller's own comparison may fail as well.
uint16_t seenWord(uint8_t offset) {
    // Steps by whole triples, so that a value byte equal to the offset is not taken for one.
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
        // With a second shell in place, that shell is the program's parent and not the primary
        // one, so the expected segment changes with it.
        if (secondary) machine.useSecondaryShell({"A=1"});
        const uint16_t parent = secondary ? sim::secondaryPspSegment : sim::primaryPspSegment;
        machine.run(readPspFields, " x");
        // CDh 20h is the instruction INT 20h. At 50h stand INT 21h and CBh, a far return.
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0), 0xCD);
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 1), 0x20);
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0x50), 0xCD);
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0x51), 0x21);
        EXPECT_EQ(machine.byteAt(sim::programPspSegment, 0x52), 0xCB);
        // The segment just above the program's memory, the same A000h at which the MCB chain ends.
        EXPECT_EQ(seenWord(0x02), 0xA000);
        EXPECT_EQ(seenWord(0x10), parent) << "INT 23h segment";
        EXPECT_EQ(seenWord(0x16), parent);
        EXPECT_EQ(seenWord(0x2C), sim::programEnvSegment);
        // The INT 22h-24h vectors as they stand in the vector table.
        for (uint8_t i = 0; i < 6; ++i) {
            // The vector of INT 22h is at 4 * 22h = 88h. Six words cover three vectors, so the
            // PSP's 0Ah to 14h pair with 88h to 92h; i = 3 compares word 10h with 8Eh, the segment
            // of INT 23h.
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
    const uint16_t mcb = static_cast<uint16_t>(env - 1);
    // A Registers value serves as a plain record here: AX the environment, BX its size in bytes,
    // CX the MCB's type letter and DX the parent's own parent.
    results.push_back({});
    results.back().ax = env;
    results.back().bx = static_cast<uint16_t>(peekWord(mcb, 3) * 16);
    results.back().cx = peekByte(mcb, 0);
    results.back().dx = peekWord(parent, 0x16);
    // The inner loop stops at a variable's NUL and the outer step passes over it. A NUL found
    // there instead of a name is the end of the list; the size stops the outer loop if that mark
    // is absent.
    for (uint16_t i = 0; i < results.back().bx && peekByte(env, i) != 0; ++i) {
        std::string variable;
        for (; peekByte(env, i) != 0; ++i)
            variable += static_cast<char>(peekByte(env, i));
        seenVariables.push_back(variable);
    }
}

TEST(Environment, ParentBlockReachedThroughThePsp) {
    reset();
    sim::Machine machine;
    machine.setEnvironment({"PATH=C:\\DOS", "PROMPT=$P$G"}, 1024);
    machine.run(readParentEnvironment, "");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ax, machine.parentEnvironmentSegment());
    EXPECT_EQ(results[0].ax, machine.primaryEnvironmentSegment());
    EXPECT_EQ(results[0].bx, 1024);
    // An 'M' block has another one after it; the last in the chain has 'Z'.
    EXPECT_EQ(results[0].cx, 'M');
    EXPECT_EQ(results[0].dx, sim::primaryPspSegment) << "the primary shell is its own parent";
    EXPECT_EQ(seenVariables, (std::vector<std::string>{"PATH=C:\\DOS", "PROMPT=$P$G"}));
    EXPECT_EQ(machine.environment(), seenVariables);
    EXPECT_EQ(machine.variable("PROMPT"), "$P$G");
    // Names are matched with their case and in full, so neither small letters nor the first part
    // of a name finds PROMPT.
    EXPECT_EQ(machine.variable("prompt"), std::nullopt);
    EXPECT_EQ(machine.variable("PRO"), std::nullopt);
}

// Up the chain: the parent, then its parent through word 16h.
void readShellChain() {
    const uint16_t parent = peekWord(platform::ownSegment(), 0x16);
    const uint16_t grandparent = peekWord(parent, 0x16);
    // The third entry follows word 16h of the primary shell, which names that shell itself, so the
    // walk stays there. A program climbing the chain can stop when a PSP is its own parent.
    for (uint16_t psp : {parent, grandparent, peekWord(grandparent, 0x16)}) {
        const uint16_t env = peekWord(psp, 0x2C);
        results.push_back({});
        results.back().ax = psp;
        results.back().bx = env;
        // The size is at offset 3 of the MCB, one paragraph below the environment, and counts
        // paragraphs.
        results.back().cx = static_cast<uint16_t>(peekWord(static_cast<uint16_t>(env - 1), 3) * 16);
        results.back().dx = peekWord(psp, 0x10);
    }
}

TEST(Environment, SecondaryShellChain) {
    reset();
    sim::Machine machine;
    // The two shells get blocks of different sizes, so a mix-up of the two shows in CX as well.
    machine.setPrimaryEnvironment({"COMSPEC=C:\\COMMAND.COM"}, 160);
    // Both the variables and the 256 bytes given here are replaced by the setEnvironment call that
    // follows.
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
    // In both shells word 10h holds the shell's own segment, also in the secondary one, whose word
    // 16h leads on to the primary.
    for (const Registers& shell : results)
        EXPECT_EQ(shell.dx, shell.ax) << "word 10h";
    EXPECT_NE(machine.parentEnvironmentSegment(), machine.primaryEnvironmentSegment());
    EXPECT_EQ(machine.environment(), (std::vector<std::string>{"B=2", "C=3"}));
    EXPECT_EQ(machine.primaryEnvironment(), (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM"}));
}

// The segment is that of the block's contents, one above its MCB. The comparison lets whole lists
// of blocks be checked at once.
struct Block {
    uint16_t segment, owner, paragraphs;
    bool operator==(const Block&) const = default;
};

// Failure messages print the blocks through this, in hexadecimal.
std::ostream& operator<<(std::ostream& out, const Block& b) {
    return out << std::hex << b.segment << " owner " << b.owner << " size " << b.paragraphs;
}

// Walks the MCB chain as a memory map would; returns the owned blocks.
std::vector<Block> ownedBlocks(sim::Machine& machine) {
    std::vector<Block> owned;
    // The first MCB is the one before the primary shell's PSP.
    uint16_t mcb = sim::primaryPspSegment - 1;
    // A damaged size could send the walk round in a circle; the bound turns that into a failure.
    for (int guard = 0; guard < 100; ++guard) {
        const uint8_t type = machine.byteAt(mcb, 0);
        const Block block{static_cast<uint16_t>(mcb + 1), machine.wordAt(mcb, 1), machine.wordAt(mcb, 3)};
        EXPECT_TRUE(type == 'M' || type == 'Z') << "MCB at " << std::hex << mcb;
        // EXPECT_TRUE does not stop the function, and without a valid type the size cannot be
        // followed.
        if (type != 'M' && type != 'Z') return owned;
        // Owner 0 marks a free block.
        if (block.owner != 0) owned.push_back(block);
        // Kept in 32 bits so that a sum past FFFFh is compared as it is and not cut down first.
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

// Compares the chain after a run with the blocks worked out from each layout. ownedBlocks also
// checks the type letters and that the last block ends at A000h.
TEST(Arena, ChainIsConsistentForEveryLayout) {
    struct Layout {
        uint16_t primary;
        // Kept as an int because it is a byte count that also serves as a flag; it is narrowed
        // where it is passed on.
        int secondary;  // block size, or 0 for none
        std::vector<std::string> parentVariables;
    };
    // The large sizes are the greatest allowed. A primary block of 8FFh paragraphs at 0701h ends
    // at 1000h. With a second shell it can have 3FEh, up to 0AFFh, where that shell's MCB lies,
    // and the second block's 3FFh from 0C01h again end at 1000h.
    const Layout layouts[] = {{512, 0, {}},
                              {0x8FF * 16, 0, {"A=1"}},  // primary as large as fits
                              {1024, 2048, {"LONGER=" + std::string(100, 'v')}},
                              {0x3FE * 16, 0x3FF * 16, {}}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.primary);
        sim::Machine machine;
        machine.setPrimaryEnvironment({}, layout.primary);
        if (layout.secondary != 0) machine.useSecondaryShell({}, static_cast<uint16_t>(layout.secondary));
        // setEnvironment works on the parent's block, the secondary shell's where there is one, so
        // it has to be given that block's size to keep the layout.
        machine.setEnvironment(layout.parentVariables, layout.secondary != 0
                                                           ? static_cast<uint16_t>(layout.secondary)
                                                           : layout.primary);
        reset();
        machine.run(copyPsp, "");

        // The end of the list, the count word and the path with its NUL are 14 bytes. With "A=1"
        // they make 18, which rounds up to 2 paragraphs; the 107 characters of LONGER and their
        // NUL make 122, so 8.
        size_t copyBytes = 1 + 2 + std::strlen("C:\\VOK.EXE") + 1;
        for (const std::string& v : layout.parentVariables)
            copyBytes += v.size() + 1;
        // The shell's PSP block runs from 0600h for 100h paragraphs, so the next MCB is at 0700h
        // and its environment at 0701h.
        std::vector<Block> expected = {{0x0600, 0x0600, 0x100},
                                       {0x0701, 0x0600, static_cast<uint16_t>(layout.primary / 16)}};
        if (layout.secondary != 0) {
            expected.push_back({0x0B00, 0x0B00, 0x100});
            expected.push_back({0x0C01, 0x0B00, static_cast<uint16_t>(layout.secondary / 16)});
        }
        expected.push_back(
            {sim::programEnvSegment, sim::programPspSegment, static_cast<uint16_t>((copyBytes + 15) / 16)});
        // The environment copy above belongs to the program's PSP, and so does this block: it is
        // its own owner.
        expected.push_back({sim::programPspSegment, sim::programPspSegment, 0x1000});
        EXPECT_EQ(ownedBlocks(machine), expected);
    }
}

// Spoils one MCB of the shell and one of the program, then runs. Damage to the shell's blocks
// stays as a program would find it; the program's blocks are set up from scratch.
TEST(Arena, RunLeavesTheShellsBlocksAlone) {
    sim::Machine machine;
    machine.byteAt(sim::primaryPspSegment - 1 + 0x101, 0) = 'X';  // the environment's MCB
    machine.setWordAt(sim::programPspSegment - 1, 3, 0x10);
    reset();
    machine.run(copyPsp, "");
    // The same paragraph as the one spoilt above: PSP - 1 + 101h is PSP + 100h.
    EXPECT_EQ(machine.byteAt(sim::primaryPspSegment + 0x100, 0), 'X');
    EXPECT_EQ(machine.wordAt(sim::programPspSegment - 1, 3), 0x1000) << "the program's own are laid anew";
}

TEST(Arena, MisuseIsRejected) {
    sim::Machine machine;
    EXPECT_THROW(machine.setEnvironment({"A=1"}, 100), std::invalid_argument) << "not paragraphs";
    // Forty characters do not fit in 32 bytes. In the next case 31 and their NUL fill the block,
    // which leaves no byte for the mark that ends the list.
    EXPECT_THROW(machine.setEnvironment({std::string(40, 'x')}, 32), std::invalid_argument);
    EXPECT_THROW(machine.setEnvironment({std::string(31, 'x')}, 32), std::invalid_argument)
        << "no room for the end of the list";
    EXPECT_THROW(machine.setParentEnvironmentBytes(std::vector<uint8_t>(33, 'x'), 32), std::invalid_argument);
    // One paragraph above the largest size, 8FFh.
    EXPECT_THROW(machine.setPrimaryEnvironment({}, 0x900 * 16), std::invalid_argument);
    // Allowed while the primary shell is alone, but 0701h + 3FFh is 0B00h, which would cover the
    // MCB of a secondary shell at 0AFFh.
    machine.setPrimaryEnvironment({}, 0x3FF * 16);
    EXPECT_THROW(machine.useSecondaryShell({}), std::invalid_argument) << "primary block too large";
    machine.setPrimaryEnvironment({}, 0x3FE * 16);
    // 0C01h + 400h is 1001h, one paragraph too far.
    EXPECT_THROW(machine.useSecondaryShell({}, 0x400 * 16), std::invalid_argument);
    machine.useSecondaryShell({});
    // The smaller limit also holds in the other order, when the secondary shell is there first.
    EXPECT_THROW(machine.setPrimaryEnvironment({}, 0x3FF * 16), std::invalid_argument);
    // Thirty characters, their NUL and the end mark make exactly 32.
    EXPECT_NO_THROW(machine.setEnvironment({std::string(30, 'x')}, 32)) << "just fits";

    // The program's copy has room for 0FFh paragraphs.
    machine.setEnvironment({std::string(4100, 'x')}, 8192);
    reset();
    EXPECT_THROW(machine.run(copyPsp, ""), std::invalid_argument);
}

// Takes a fixed 64 bytes through word 2Ch of the PSP. That can be more than the block holds, so
// the tests compare just the part they know.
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
    // The length is given because the text contains NULs. It is 4 + 6 bytes of variables, 1 for
    // the end of the list, 2 for the count word and 15 for the path.
    const std::string expected("A=1\0BB=22\0\0\x01\0C:\\BIN\\VOK.EXE\0", 28);
    EXPECT_EQ(std::string(seen.begin(), seen.begin() + 28), expected);
    EXPECT_EQ(machine.wordAt(sim::programEnvSegment - 1, 3), 2) << "28 bytes in 2 paragraphs";
}

// Counts its runs in the parent's COUNT=n, the way a program changes the parent's block.
void incrementCount() {
    // The program's own copy is recorded before the parent's block changes, so a test can compare
    // the two.
    copyOwnEnvironment();
    const uint16_t env = peekWord(peekWord(platform::ownSegment(), 0x16), 0x2C);
    // The six characters of the name and the equals sign take offsets 0 to 5.
    const uint16_t digit = 6;  // "COUNT=" is the first variable
    // Adds 1 to the character itself, which works as long as the digit is below '9'.
    platform::pokeByte(env, digit, static_cast<uint8_t>(peekByte(env, digit) + 1));
}

TEST(Environment, ParentBlockPersistsAcrossRuns) {
    sim::Machine machine;
    machine.setEnvironment({"COUNT=0", "X=y"});
    for (int run = 0; run < 3; ++run) {
        // Clears what the last round recorded, so the bytes compared at the end come from the
        // third run.
        reset();
        machine.run(incrementCount, "");
    }
    EXPECT_EQ(machine.variable("COUNT"), "3");
    EXPECT_EQ(machine.environment(), (std::vector<std::string>{"COUNT=3", "X=y"}));
    // The third run started with 2 in the parent's block and raised it to 3, which its own copy
    // does not show.
    EXPECT_EQ(std::string(seen.begin(), seen.begin() + 8), std::string("COUNT=2\0", 8))
        << "the copy is taken when the program starts";
}

// Four bytes of "A=1" and twelve of B fill the single paragraph, so reading has to stop at the
// size in the MCB.
TEST(Environment, BrokenBlockEndsAtTheBlockEnd) {
    sim::Machine machine;
    const std::string raw("A=1\0B=2222222222", 16);  // no terminator, no end marker
    machine.setParentEnvironmentBytes(std::vector<uint8_t>(raw.begin(), raw.end()), 16);
    EXPECT_EQ(machine.wordAt(static_cast<uint16_t>(machine.parentEnvironmentSegment() - 1), 3), 1);
    EXPECT_EQ(machine.environment(), (std::vector<std::string>{"A=1", "B=2222222222"}));
    // The byte right after the value is this 'M', which a reader that went on to the next NUL
    // would add to it.
    EXPECT_EQ(machine.byteAt(machine.parentEnvironmentSegment(), 16), 'M') << "the next MCB follows";
    reset();
    machine.run(copyOwnEnvironment, "");
    // The program's copy is well formed again: B gets its NUL, and the end of the list and the
    // count word follow.
    EXPECT_EQ(std::string(seen.begin(), seen.begin() + 20), std::string("A=1\0B=2222222222\0\0\x01\0", 20));
}

// Asks DOS for vector 2Eh and keeps it as text, segment and offset in decimal, which the test
// builds in the same way.
void readInt2E() {
    Registers regs = call(0x21, 0x352E);
    seenVariables.push_back(std::to_string(regs.es) + ":" + std::to_string(regs.bx));
}

TEST(Environment, Int2EOwnership) {
    for (bool owned : {true, false}) {
        reset();
        sim::Machine machine;
        // Decides whether the vector points into the primary shell, at offset 100h of its PSP
        // segment, or to F000:1234, outside it.
        machine.setInt2EOwnedByPrimary(owned);
        machine.run(readInt2E, "");
        const uint16_t segment = owned ? sim::primaryPspSegment : 0xF000;
        EXPECT_EQ(seenVariables.at(0),
                  std::to_string(segment) + ":" + std::to_string(owned ? 0x100 : 0x1234));
    }
}

}  // namespace
