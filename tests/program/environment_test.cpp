// Storing the result in the command processor's environment, the trace, and E.
#include <gtest/gtest.h>

#include <set>

#include "vok_run.h"

namespace {

using test::Pc;

TEST(Environment, ReplacesTheVariableWhereverItStands) {
    for (const std::vector<std::string>& before : {std::vector<std::string>{"VOK=old", "A=1", "v$$=0"},
                                                   {"A=1", "VOK=old", "v$$=0"},
                                                   {"A=1", "v$$=0", "VOK=old"}}) {
        Pc pc;
        pc.setEnvironment(before);
        EXPECT_EQ(pc.vok("R 5").exitCode, 5);
        EXPECT_EQ(pc.environment(), (std::vector<std::string>{"A=1", "v$$=1", "VOK=5"}));
    }
}

TEST(Environment, NamesCompareExactly) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOKX=1", "vok=2", "XVOK=3"});
    pc.vok("R 5");
    EXPECT_EQ(pc.environment(), (std::vector<std::string>{"v$$=1", "VOKX=1", "vok=2", "XVOK=3", "VOK=5"}));
}

TEST(Environment, TargetNameSwitch) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK=old"});
    pc.vok("R 5 /Vresult");
    EXPECT_EQ(pc.variable("RESULT"), "5");
    EXPECT_EQ(pc.variable("VOK"), "old");
    pc.vok("R 6 /V&Mixed");
    EXPECT_EQ(pc.variable("Mixed"), "6");
    sim::RunResult r = pc.vok("R 7 /V-");
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(pc.environment(), (std::vector<std::string>{"v$$=3", "VOK=old", "RESULT=5", "Mixed=6"}));
}

TEST(Environment, CaseSwitchesOnTheStoredValue) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "MIXED=a b",
                       "UPPER=A\xFF"
                       "B"});
    // Z is not there yet; R /A makes one character, and /U or /L act on it as on any text.
    pc.vok("R 97 /A /U");
    EXPECT_EQ(pc.variable("VOK"), "A");
    pc.vok("R 32 /A /U");
    EXPECT_EQ(pc.variable("VOK"), "\xFF");
    pc.vok("R 255 /A /L");
    EXPECT_EQ(pc.variable("VOK"), " ");
    pc.vok("R 65 /A /L");
    EXPECT_EQ(pc.variable("VOK"), "a");
}

// Room for name, value and two zeros is not enough: one byte stays in hand.
TEST(Environment, ExactRoomFails) {
    // In a 32-byte block, "v$$=0" and "F=" with 15 x end the list at 24: VOK=10 and its two
    // zeros would fill bytes 24 to 31 exactly.
    for (int spare : {0, 1}) {
        Pc pc;
        pc.setEnvironment({"v$$=0", "F=" + std::string(15 - spare, 'x')}, 32);
        sim::RunResult r = pc.vok("R 10");
        if (spare == 0) {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(pc.standardError, test::outOfEnvironment);
            EXPECT_EQ(pc.variable("VOK"), std::nullopt);
        } else {
            EXPECT_EQ(r.exitCode, 10);
            EXPECT_EQ(pc.variable("VOK"), "10");
        }
    }
}

TEST(Environment, LongNameCountsInFull) {
    // A 100-character name, its "=" and the value 5 need 102 bytes and two zeros; in a 128-byte
    // block after "v$$=0" and "F=" with k x, that fits for k = 14 and not for k = 15.
    const std::string name(100, 'N');
    for (int k : {14, 15}) {
        Pc pc;
        pc.setEnvironment({"v$$=0", "F=" + std::string(k, 'x')}, 128);
        sim::RunResult r = pc.vok("R 5 /V" + name);
        EXPECT_EQ(r.exitCode, k == 14 ? 5 : 0) << k;
        EXPECT_EQ(pc.variable(name), k == 14 ? std::optional<std::string>("5") : std::nullopt) << k;
    }
}

TEST(Environment, FullEnvironmentRemovesTheOldValue) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK=1", "F=" + std::string(14, 'x')}, 32);
    sim::RunResult r = pc.vok("R 12345");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.standardError, test::outOfEnvironment);
    EXPECT_EQ(pc.environment(), (std::vector<std::string>{"v$$=1", "F=" + std::string(14, 'x')}));
}

TEST(Environment, BlockWithoutEndMarker) {
    Pc pc;
    std::vector<uint8_t> bytes(32, 'x');
    bytes[1] = '=';
    pc.setParentEnvironmentBytes(bytes, 32);
    sim::RunResult r = pc.vok("R 5");
    EXPECT_TRUE(r.terminated);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.standardError, test::outOfEnvironment);
    EXPECT_EQ(pc.standardOutput, "");
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(pc.byteAt(pc.parentEnvironmentSegment(), i), bytes[i]);
}

TEST(Environment, NothingIsWrittenWithoutACommandProcessor) {
    Pc pc;
    pc.byteAt(pc.parentEnvironmentSegment() - 1, 0) = 'X';  // no memory control block there
    sim::RunResult r = pc.vok("R 5");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.standardError, test::outOfEnvironment);
    EXPECT_EQ(pc.standardOutput, test::banner);  // no counter can be read either
}

TEST(Trace, ShowsStoredTextAndExitCode) {
    struct Case {
        const char* traceValue;
        bool on;
    };
    const Case cases[] = {{"ON", true},  {"on", true}, {"On", true},
                          {"ONX", true}, {"O", false}, {"OFF", false}};
    for (const Case& c : cases) {
        Pc pc;
        pc.setEnvironment({"v$$=0", std::string("VOK?=") + c.traceValue});
        pc.vok("R 5");
        EXPECT_EQ(pc.standardError, c.on ? "\rEnvironment: 5\r\n\rErrorLevel: 5\r\n" : "") << c.traceValue;
    }
    Pc lower;
    lower.setEnvironment({"v$$=0", "vok?=ON"});
    lower.vok("R 5");
    EXPECT_EQ(lower.standardError, "");
}

TEST(Trace, HexResultAndDecimalExitCode) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK?=ON"});
    pc.vok("R 255 /H");
    EXPECT_EQ(pc.standardError, "\rEnvironment: FF\r\n\rErrorLevel: 255\r\n");
}

TEST(Trace, NoVariableMeansNoTraceExceptForE) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK?=ON"});
    pc.vok("R 5 /V-");
    EXPECT_EQ(pc.standardError, "");
    sim::RunResult r = pc.vok("E /V-");
    EXPECT_EQ(pc.standardError, "\rErrorLevel: " + std::to_string(r.exitCode) + "\r\n");
}

TEST(Trace, OutOfEnvironmentShowsTheExitCode) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK?=ON", "F=" + std::string(10, 'x')}, 32);
    pc.vok("R 12345");
    EXPECT_EQ(pc.standardError, test::outOfEnvironment + "\rErrorLevel: 0\r\n");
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
    struct Case {
        std::string arguments;
        std::vector<uint8_t> signature;
        std::string fallbackPath;
        std::vector<std::string> after;
        uint16_t word;
        uint16_t blockSize = 512;
        std::string errors = {};
    };
    const Case cases[] = {
        {"R 6", signature, path, afterR6, 21},
        {"R 6 /M", signature, path, afterR6, 21},
        {"R 6", signature, "C:\\COMMAND.COM", afterR6, 21},  // the boot drive's letter
        // COMSPEC itself, stored anew at the end; removed by an empty result.
        {"R 6 /VCOMSPEC", signature, path, {"PATH=.", "v$$=1", "VOK=5", "COMSPEC=6"}, 27},
        {"Z \"\" /VCOMSPEC", signature, path, {"PATH=.", "v$$=1", "VOK=5"}, 0},
        // In 48 bytes VOK=5 goes and VOK=abcdefgh does not fit: COMSPEC moved all the same.
        {"Z \"abcdefgh\"", signature, path, withoutVok, 21, 48, outOfRoom},
        // Not SvarCOM's resident part, or another release of it.
        {"R 6", otherSignature, path, afterR6, untouched},
        {"R 6", signature, "A:\\COMMAND.CON", afterR6, untouched},
        {"R 6", signature, "A:\\COMMAND.COMX", afterR6, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + ", signature ending " + std::to_string(c.signature.back()) +
                     ", fallback " + c.fallbackPath);
        Pc pc;
        pc.setEnvironment(svarComEnvironment, c.blockSize);
        pc.useResidentPart({c.signature, untouched, c.fallbackPath});
        pc.vok(c.arguments);
        EXPECT_EQ(pc.environment(), c.after);
        EXPECT_EQ(pc.standardError, c.errors);
        const uint16_t shell = pc.parentPspSegment();
        EXPECT_EQ(pc.wordAt(shell, sim::residentComspecWord), c.word);
        const uint32_t word = uint32_t{shell} * 16 + sim::residentComspecWord;
        const std::set<uint32_t> written =
            c.word == untouched ? std::set<uint32_t>{} : std::set<uint32_t>{word, word + 1};
        EXPECT_EQ(writesOutsideTheBlock(pc), written);
    }
}

// The same run where the shell is no resident part of SvarCOM's writes nothing outside the block.
TEST(Environment, OtherShellsGetNoWriteOutsideTheBlock) {
    for (sim::ShellLayout layout :
         {sim::ShellLayout::msDos, sim::ShellLayout::freeDos, sim::ShellLayout::dosBox}) {
        SCOPED_TRACE(int(layout));
        Pc pc;
        pc.setShellLayout(layout);
        pc.setEnvironment(svarComEnvironment);
        EXPECT_EQ(pc.vok("R 6").exitCode, 6);
        EXPECT_EQ(pc.environment(), afterR6);
        EXPECT_EQ(writesOutsideTheBlock(pc), std::set<uint32_t>{});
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
    {
        Pc pc;
        pc.setEnvironment(before, 1024);
        sim::RunResult r = pc.vok("E");
        uint16_t room = freeRoom(before, 1024);
        EXPECT_EQ(pc.variable("VOK"), std::to_string(room));
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(pc.standardError, "");
    }
    {
        Pc pc;
        std::vector<std::string> withOld = before;
        withOld.push_back("VOK=12345");
        pc.setEnvironment(withOld, 1024);
        sim::RunResult r = pc.vok("EE");
        uint16_t room = freeRoom(before, 1024);  // the old value is removed first
        EXPECT_EQ(pc.variable("VOK"), std::to_string(room));
        EXPECT_EQ(r.exitCode, room / 10);
    }
    {
        Pc pc;
        pc.setEnvironment(before, 1024);
        pc.vok("E /X /W7");
        EXPECT_EQ(pc.variable("VOK"), "1024");
        sim::RunResult r = pc.vok("EE /X /H");
        EXPECT_EQ(pc.variable("VOK"), "400");
        EXPECT_EQ(r.exitCode, 102);
    }
    {
        Pc small;
        small.setEnvironment({"v$$=0"}, 48);
        EXPECT_EQ(small.vok("E").exitCode, 48 - 6 - 1);
    }
}

TEST(EnvironmentCommand, FullEnvironmentIsSilent) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "F=" + std::string(17, 'x')}, 32);
    sim::RunResult r = pc.vok("E");
    EXPECT_EQ(r.exitCode, 32 - 6 - 20 - 1);
    EXPECT_EQ(pc.standardError, "");
    EXPECT_EQ(pc.variable("VOK"), std::nullopt);
}

TEST(MasterEnvironment, SecondaryShellAndPrimary) {
    Pc pc;
    pc.setPrimaryEnvironment({"COMSPEC=C:\\COMMAND.COM", "PRIMARY=1", "VOK?=ON"});
    pc.useSecondaryShell({"v$$=0", "SECONDARY=1"});
    pc.vok("R 7 /M");
    EXPECT_EQ(pc.primaryEnvironment(),
              (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PRIMARY=1", "VOK?=ON", "VOK=7"}));
    EXPECT_EQ(pc.environment(), (std::vector<std::string>{"v$$=1", "SECONDARY=1"}));
    EXPECT_EQ(pc.standardError, "\rEnvironment: 7\r\n\rErrorLevel: 7\r\n");  // the primary's trace
    pc.vok("R 8");
    EXPECT_EQ(pc.variable("VOK"), "8");
    EXPECT_EQ(pc.standardError, "");
}

TEST(MasterEnvironment, ParentChainWhenTheShellDoesNotOwnInt2E) {
    for (bool secondary : {false, true}) {
        Pc pc;
        pc.setInt2EOwnedByPrimary(false);
        pc.setPrimaryEnvironment({"v$$=0", "PRIMARY=1"});
        if (secondary) pc.useSecondaryShell({"v$$=0", "SECONDARY=1"});
        pc.vok("R 7 /M");
        EXPECT_EQ(pc.primaryEnvironment().back(), "VOK=7") << secondary;
    }
}

// Without an owner of INT 2Eh the memory blocks still lead to the primary shell, even when
// the chain of parents is broken; with that chain and the first memory block both broken,
// nothing is found and nothing is written.
TEST(MasterEnvironment, BrokenChains) {
    for (bool memoryChainBroken : {false, true}) {
        Pc pc;
        pc.setInt2EOwnedByPrimary(false);
        pc.useSecondaryShell({"v$$=0"});
        pc.setWordAt(sim::secondaryPspSegment, 0x16, 0x9000);  // a parent that is no PSP
        if (memoryChainBroken) pc.byteAt(sim::primaryPspSegment - 1, 0) = 'X';
        sim::RunResult r = pc.vok("R 7 /M");
        if (memoryChainBroken) {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(pc.standardError, test::outOfEnvironment);
            EXPECT_EQ(pc.primaryEnvironment(),
                      (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "v$$=0"}));
        } else {
            EXPECT_EQ(r.exitCode, 7);
            EXPECT_EQ(pc.primaryEnvironment().back(), "VOK=7");
        }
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
                EXPECT_EQ(pc.vok("R 5").exitCode, 5);
                EXPECT_EQ(pc.vok("R 7 /M /VM").exitCode, 7);
                EXPECT_EQ(pc.standardError, "");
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
