// Storing the result in the command processor's environment, the trace, and E.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vok_run.h"

namespace {

using test::Pc;
using test::runOn;

TEST(Environment, ReplacesTheVariableWhereverItStands) {
    for (const std::vector<std::string>& before : {std::vector<std::string>{"VOK=old", "A=1", "v$$=0"},
                                                   {"A=1", "VOK=old", "v$$=0"},
                                                   {"A=1", "v$$=0", "VOK=old"}}) {
        test::expectRun({.arguments = "R 5",
                         .environment = before,
                         .exitCode = 5,
                         .value = "5",
                         .environmentAfter = {{"A=1", "v$$=1", "VOK=5"}}});
    }
}

TEST(Environment, NamesCompareExactly) {
    test::expectRun({.arguments = "R 5",
                     .environment = {{"v$$=0", "VOKX=1", "vok=2", "XVOK=3"}},
                     .exitCode = 5,
                     .value = "5",
                     .environmentAfter = {{"v$$=1", "VOKX=1", "vok=2", "XVOK=3", "VOK=5"}}});
}

TEST(Environment, TargetNameSwitch) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK=old"});
    runOn(pc, {.arguments = "R 5 /Vresult",
               .exitCode = 5,
               .value = "old",
               .check = [](Pc& pc, const sim::RunResult&) { EXPECT_EQ(pc.variable("RESULT"), "5"); }});
    runOn(pc, {.arguments = "R 6 /V&Mixed",
               .exitCode = 6,
               .value = "old",
               .check = [](Pc& pc, const sim::RunResult&) { EXPECT_EQ(pc.variable("Mixed"), "6"); }});
    runOn(pc, {.arguments = "R 7 /V-",
               .exitCode = 7,
               .value = "old",
               .environmentAfter = {{"v$$=3", "VOK=old", "RESULT=5", "Mixed=6"}}});
}

TEST(Environment, CaseSwitchesOnTheStoredValue) {
    // R /A makes one character, and /U or /L act on it as on any text.
    test::expectRuns({
        {.arguments = "R 97 /A /U", .exitCode = 97, .value = "A"},
        {.arguments = "R 32 /A /U", .exitCode = 32, .value = "\xFF"},
        {.arguments = "R 255 /A /L", .exitCode = 255, .value = " "},
        {.arguments = "R 65 /A /L", .exitCode = 65, .value = "a"},
    });
}

// Room for name, value and two zeros is not enough: one byte stays in hand.
TEST(Environment, ExactRoomFails) {
    // In a 32-byte block, "v$$=0" and "F=" with 15 x end the list at 24: VOK=10 and its two
    // zeros would fill bytes 24 to 31 exactly.
    auto room = [](int spare) {
        return std::vector<std::string>{"v$$=0", "F=" + std::string(15 - spare, 'x')};
    };
    test::expectRuns({
        {.arguments = "R 10",
         .environment = room(0),
         .environmentSize = 32,
         .errors = test::outOfEnvironment},
        {.arguments = "R 10", .environment = room(1), .environmentSize = 32, .exitCode = 10, .value = "10"},
    });
}

TEST(Environment, LongNameCountsInFull) {
    // A 100-character name, its "=" and the value 5 need 102 bytes and two zeros; in a 128-byte
    // block after "v$$=0" and "F=" with k x, that fits for k = 14 and not for k = 15.
    const std::string name(100, 'N');
    for (int k : {14, 15}) {
        test::expectRun({.arguments = "R 5 /V" + name,
                         .name = std::to_string(k) + " x",
                         .environment = {{"v$$=0", "F=" + std::string(k, 'x')}},
                         .environmentSize = 128,
                         .exitCode = static_cast<uint8_t>(k == 14 ? 5 : 0),
                         .errors = k == 14 ? "" : test::outOfEnvironment,
                         .check = [name, k](Pc& pc, const sim::RunResult&) {
                             EXPECT_EQ(pc.variable(name),
                                       k == 14 ? std::optional<std::string>("5") : std::nullopt);
                         }});
    }
}

TEST(Environment, FullEnvironmentRemovesTheOldValue) {
    test::expectRun({.arguments = "R 12345",
                     .environment = {{"v$$=0", "VOK=1", "F=" + std::string(14, 'x')}},
                     .environmentSize = 32,
                     .environmentAfter = {{"v$$=1", "F=" + std::string(14, 'x')}},
                     .errors = test::outOfEnvironment});
}

TEST(Environment, BlockWithoutEndMarker) {
    std::vector<uint8_t> bytes(32, 'x');
    bytes[1] = '=';
    test::expectRun({.arguments = "R 5",
                     .setUp = [bytes](Pc& pc) { pc.setParentEnvironmentBytes(bytes, 32); },
                     .errors = test::outOfEnvironment,
                     .check =
                         [bytes](Pc& pc, const sim::RunResult&) {
                             for (int i = 0; i < 32; ++i)
                                 EXPECT_EQ(pc.byteAt(pc.parentEnvironmentSegment(), i), bytes[i]);
                         }});
}

TEST(Environment, NothingIsWrittenWithoutACommandProcessor) {
    test::expectRun(
        {.arguments = "R 5",
         .setUp = [](Pc& pc) { pc.byteAt(pc.parentEnvironmentSegment() - 1, 0) = 'X'; },  // no MCB there
         .output = test::banner,  // no counter can be read either
         .errors = test::outOfEnvironment});
}

TEST(Trace, ShowsStoredTextAndExitCode) {
    const std::string trace = "\rEnvironment: 5\r\n\rErrorLevel: 5\r\n";
    auto traced = [&](const char* variable, bool on) {
        return test::RunCase{.arguments = "R 5",
                             .name = variable,
                             .environment = {{"v$$=0", variable}},
                             .exitCode = 5,
                             .value = "5",
                             .errors = on ? trace : ""};
    };
    test::expectRuns({
        traced("VOK?=ON", true),
        traced("VOK?=on", true),
        traced("VOK?=On", true),
        traced("VOK?=ONX", true),
        traced("VOK?=O", false),
        traced("VOK?=OFF", false),
        traced("vok?=ON", false),
    });
}

TEST(Trace, HexResultAndDecimalExitCode) {
    test::expectRun({.arguments = "R 255 /H",
                     .environment = {{"v$$=0", "VOK?=ON"}},
                     .exitCode = 255,
                     .value = "FF",
                     .errors = "\rEnvironment: FF\r\n\rErrorLevel: 255\r\n"});
}

TEST(Trace, NoVariableMeansNoTraceExceptForE) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK?=ON"});
    runOn(pc, {.arguments = "R 5 /V-", .exitCode = 5});
    runOn(pc, {.arguments = "E /V-",
               .exitCode = 255,
               .errors = std::nullopt,
               .check = [](Pc& pc, const sim::RunResult& r) {
                   EXPECT_EQ(pc.standardError, "\rErrorLevel: " + std::to_string(r.exitCode) + "\r\n");
               }});
}

TEST(Trace, OutOfEnvironmentShowsTheExitCode) {
    test::expectRun({.arguments = "R 12345",
                     .environment = {{"v$$=0", "VOK?=ON", "F=" + std::string(10, 'x')}},
                     .environmentSize = 32,
                     .errors = test::outOfEnvironment + "\rErrorLevel: 0\r\n"});
}

// The addresses the last run wrote outside the program's own memory and the parent's block.
std::set<uint32_t> writesOutsideTheBlock(Pc& pc) {
    const uint32_t start = uint32_t{pc.parentEnvironmentSegment()} << 4;
    const uint32_t size = pc.environmentBlockSize(pc.parentEnvironmentSegment());
    std::set<uint32_t> outside;
    for (uint32_t address : pc.programWrites())
        if (!pc.isProgramMemory(address) && (address < start || address - start >= size))
            outside.insert(address);
    return outside;
}

// The environment as SvarCOM leaves it once a VOK run has stored VOK: the shell moves COMSPEC
// to the end of the block each time it starts.
const std::vector<std::string> svarComEnvironment = {"PATH=.", "v$$=0", "VOK=5", "COMSPEC=A:\\SVARCOM.COM"};
// The same after R 6: VOK=5 gone, COMSPEC moved down 6 bytes, VOK=6 behind it.
const std::vector<std::string> afterR6 = {"PATH=.", "v$$=1", "COMSPEC=A:\\SVARCOM.COM", "VOK=6"};

// SvarCOM's resident part as the parent reloads the shell from the offset of COMSPEC's value
// it keeps at 1CEh. After a run that moved the list the word is what the shell would set
// before its next command (0 without COMSPEC); where the signature or the fallback path is not
// SvarCOM's it keeps its value. That word is the only write outside the block.
TEST(Environment, SvarComResidentPartKeepsItsComspecOffset) {
    constexpr uint16_t untouched = 0xA5A5;  // a value no shell sets: a word left alone shows
    const std::vector<uint8_t> signature = sim::ResidentPart{}.signature;
    const std::vector<uint8_t> otherSignature = {0x83, 0x19, 0x85, 0x19, 0x17, 0x20, 0x19, 0x21};
    const std::string path = "A:\\COMMAND.COM";
    const std::string outOfRoom = test::outOfEnvironment;
    const std::vector<std::string> withoutVok = {"PATH=.", "v$$=1", "COMSPEC=A:\\SVARCOM.COM"};
    // The shell's resident part with this signature and fallback path, in a block of this size.
    auto resident = [&](std::vector<uint8_t> mark, std::string fallback, uint16_t blockSize = 512) {
        return [=](Pc& pc) {
            pc.setEnvironment(svarComEnvironment, blockSize);
            pc.useResidentPart({mark, untouched, fallback});
        };
    };
    // The variables after the run, and the resident part's word, the only write outside the block.
    auto leavesWord = [&](std::vector<std::string> after, uint16_t word) {
        return [=](Pc& pc, const sim::RunResult&) {
            EXPECT_EQ(pc.environment(), after);
            const uint16_t shell = pc.parentPspSegment();
            EXPECT_EQ(pc.wordAt(shell, sim::residentComspecWord), word);
            const uint32_t at = uint32_t{shell} * 16 + sim::residentComspecWord;
            const std::set<uint32_t> written =
                word == untouched ? std::set<uint32_t>{} : std::set<uint32_t>{at, at + 1};
            EXPECT_EQ(writesOutsideTheBlock(pc), written);
        };
    };
    test::expectRuns({
        {.arguments = "R 6",
         .setUp = resident(signature, path),
         .exitCode = 6,
         .value = "6",
         .check = leavesWord(afterR6, 21)},
        {.arguments = "R 6 /M",
         .setUp = resident(signature, path),
         .exitCode = 6,
         .value = "6",
         .check = leavesWord(afterR6, 21)},
        {.arguments = "R 6",
         .name = "the boot drive's letter",
         .setUp = resident(signature, "C:\\COMMAND.COM"),
         .exitCode = 6,
         .value = "6",
         .check = leavesWord(afterR6, 21)},
        // COMSPEC itself, stored anew at the end; removed by an empty result.
        {.arguments = "R 6 /VCOMSPEC",
         .setUp = resident(signature, path),
         .exitCode = 6,
         .value = "5",
         .check = leavesWord({"PATH=.", "v$$=1", "VOK=5", "COMSPEC=6"}, 27)},
        {.arguments = "Z \"\" /VCOMSPEC",
         .setUp = resident(signature, path),
         .value = "5",
         .check = leavesWord({"PATH=.", "v$$=1", "VOK=5"}, 0)},
        // In 48 bytes VOK=5 goes and VOK=abcdefgh does not fit: COMSPEC moved all the same.
        {.arguments = "Z \"abcdefgh\"",
         .setUp = resident(signature, path, 48),
         .errors = outOfRoom,
         .check = leavesWord(withoutVok, 21)},
        // Not SvarCOM's resident part, or another release of it.
        {.arguments = "R 6",
         .name = "another signature",
         .setUp = resident(otherSignature, path),
         .exitCode = 6,
         .value = "6",
         .check = leavesWord(afterR6, untouched)},
        {.arguments = "R 6",
         .name = "another fallback path",
         .setUp = resident(signature, "A:\\COMMAND.CON"),
         .exitCode = 6,
         .value = "6",
         .check = leavesWord(afterR6, untouched)},
        {.arguments = "R 6",
         .name = "a longer fallback path",
         .setUp = resident(signature, "A:\\COMMAND.COMX"),
         .exitCode = 6,
         .value = "6",
         .check = leavesWord(afterR6, untouched)},
    });
}

// The same run where the shell is no resident part of SvarCOM's writes nothing outside the block.
TEST(Environment, OtherShellsGetNoWriteOutsideTheBlock) {
    for (sim::ShellLayout layout :
         {sim::ShellLayout::msDos, sim::ShellLayout::freeDos, sim::ShellLayout::dosBox}) {
        test::expectRun({.arguments = "R 6",
                         .name = "layout " + std::to_string(int(layout)),
                         .setUp =
                             [layout](Pc& pc) {
                                 pc.setShellLayout(layout);
                                 pc.setEnvironment(svarComEnvironment);
                             },
                         .exitCode = 6,
                         .value = "6",
                         .check =
                             [](Pc& pc, const sim::RunResult&) {
                                 EXPECT_EQ(pc.environment(), afterR6);
                                 EXPECT_EQ(writesOutsideTheBlock(pc), std::set<uint32_t>{});
                             }});
    }
}

uint16_t freeRoom(const std::vector<std::string>& variables, uint16_t size) {
    size_t end = 0;
    for (const std::string& v : variables)
        end += v.size() + 1;
    return static_cast<uint16_t>(size - end - 1);
}

TEST(EnvironmentCommand, FreeRoomAndSize) {
    const std::vector<std::string> before = {"COMSPEC=C:\\COMMAND.COM", "v$$=0", "PATH=C:\\DOS"};
    const uint16_t room = freeRoom(before, 1024);  // with VOK's old value removed first
    std::vector<std::string> withOld = before;
    withOld.push_back("VOK=12345");
    test::expectRuns({
        {.arguments = "E",
         .environment = before,
         .environmentSize = 1024,
         .exitCode = 255,
         .value = std::to_string(room)},
        {.arguments = "EE",
         .environment = withOld,
         .environmentSize = 1024,
         .exitCode = static_cast<uint8_t>(room / 10),
         .value = std::to_string(room)},
        {.arguments = "E /X /W7",
         .environment = before,
         .environmentSize = 1024,
         .exitCode = 255,
         .value = "1024"},
        {.arguments = "EE /X /H",
         .environment = before,
         .environmentSize = 1024,
         .exitCode = 102,
         .value = "400"},
        {.arguments = "E",
         .environment = {{"v$$=0"}},
         .environmentSize = 48,
         .exitCode = 48 - 6 - 1,
         .value = "41"},
    });
}

TEST(EnvironmentCommand, FullEnvironmentIsSilent) {
    test::expectRun({.arguments = "E",
                     .environment = {{"v$$=0", "F=" + std::string(17, 'x')}},
                     .environmentSize = 32,
                     .exitCode = 32 - 6 - 20 - 1});
}

TEST(MasterEnvironment, SecondaryShellAndPrimary) {
    Pc pc;
    pc.setPrimaryEnvironment({"COMSPEC=C:\\COMMAND.COM", "PRIMARY=1", "VOK?=ON"});
    pc.useSecondaryShell({"v$$=0", "SECONDARY=1"});
    runOn(pc, {.arguments = "R 7 /M",
               .exitCode = 7,
               .errors = "\rEnvironment: 7\r\n\rErrorLevel: 7\r\n",  // the primary's trace
               .check = [](Pc& pc, const sim::RunResult&) {
                   EXPECT_EQ(pc.primaryEnvironment(),
                             (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PRIMARY=1", "VOK?=ON",
                                                       "VOK=7"}));
                   EXPECT_EQ(pc.environment(), (std::vector<std::string>{"v$$=1", "SECONDARY=1"}));
               }});
    runOn(pc, {.arguments = "R 8", .exitCode = 8, .value = "8"});
}

TEST(MasterEnvironment, ParentChainWhenTheShellDoesNotOwnInt2E) {
    for (bool secondary : {false, true}) {
        test::expectRun(
            {.arguments = "R 7 /M",
             .name = secondary ? "from a secondary shell" : "from the primary shell",
             .setUp =
                 [secondary](Pc& pc) {
                     pc.setInt2EOwnedByPrimary(false);
                     pc.setPrimaryEnvironment({"v$$=0", "PRIMARY=1"});
                     if (secondary) pc.useSecondaryShell({"v$$=0", "SECONDARY=1"});
                 },
             .exitCode = 7,
             .value = secondary ? std::nullopt : std::optional<std::string>("7"),
             .check = [](Pc& pc,
                         const sim::RunResult&) { EXPECT_EQ(pc.primaryEnvironment().back(), "VOK=7"); }});
    }
}

// Without an owner of INT 2Eh the memory blocks still lead to the primary shell, even when
// the chain of parents is broken; with that chain and the first memory block both broken,
// nothing is found and nothing is written.
TEST(MasterEnvironment, BrokenChains) {
    for (bool memoryChainBroken : {false, true}) {
        test::expectRun(
            {.arguments = "R 7 /M",
             .name = memoryChainBroken ? "memory chain broken too" : "chain of parents broken",
             .setUp =
                 [memoryChainBroken](Pc& pc) {
                     pc.setInt2EOwnedByPrimary(false);
                     pc.useSecondaryShell({"v$$=0"});
                     pc.setWordAt(sim::secondaryPspSegment, 0x16, 0x9000);  // a parent that is no PSP
                     if (memoryChainBroken) pc.byteAt(sim::primaryPspSegment - 1, 0) = 'X';
                 },
             .exitCode = static_cast<uint8_t>(memoryChainBroken ? 0 : 7),
             .errors = memoryChainBroken ? test::outOfEnvironment : "",
             .check =
                 [memoryChainBroken](Pc& pc, const sim::RunResult&) {
                     if (memoryChainBroken) {
                         EXPECT_EQ(pc.primaryEnvironment(),
                                   (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "v$$=0"}));
                     } else {
                         EXPECT_EQ(pc.primaryEnvironment().back(), "VOK=7");
                     }
                 }});
    }
}

// The shell that runs the batch file takes a plain result, the primary one takes /M, as
// MS-DOS, FreeDOS and DOSBox lay their shells out; from the shell itself, from a secondary
// shell, and through a helper program that keeps or hooks Ctrl-Break.
TEST(CommandProcessor, FoundUnderEveryLayout) {
    enum Helper { none, keepsCtrlBreak, hooksCtrlBreak };
    for (sim::ShellLayout layout :
         {sim::ShellLayout::msDos, sim::ShellLayout::freeDos, sim::ShellLayout::dosBox}) {
        for (bool secondary : {false, true}) {
            for (Helper helper : {none, keepsCtrlBreak, hooksCtrlBreak}) {
                // With INT 23h naming no shell, only the chain of parents is left, and an
                // MS-DOS or DOSBox secondary shell is not its own parent: that run reaches
                // the primary shell.
                if (secondary && helper == hooksCtrlBreak && layout != sim::ShellLayout::freeDos) continue;
                SCOPED_TRACE(testing::Message() << "layout " << int(layout) << ", secondary " << secondary
                                                << ", helper " << helper);
                Pc pc;
                pc.setShellLayout(layout);
                pc.setPrimaryEnvironment({"v$$=0", "PRIMARY=1"});
                if (secondary) pc.useSecondaryShell({"v$$=0", "SECONDARY=1"});
                if (helper != none) pc.useHelperProgram(helper == hooksCtrlBreak);
                runOn(pc, {.arguments = "R 5", .exitCode = 5, .value = "5"});
                runOn(pc, {.arguments = "R 7 /M /VM", .exitCode = 7, .value = "5"});
                if (secondary) {
                    EXPECT_EQ(pc.environment(), (std::vector<std::string>{"v$$=2", "SECONDARY=1", "VOK=5"}));
                    EXPECT_EQ(pc.primaryEnvironment(),
                              (std::vector<std::string>{"v$$=0", "PRIMARY=1", "M=7"}));
                } else {
                    EXPECT_EQ(pc.primaryEnvironment(),
                              (std::vector<std::string>{"v$$=2", "PRIMARY=1", "VOK=5", "M=7"}));
                }
            }
        }
    }
}

}  // namespace
