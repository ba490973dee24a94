// Arguments as the commands see them: a plain argument of length 0 counts as none, and a NUL
// ends every text that comes from the command tail, so that none reaches the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/environment.h"
#include "core/result.h"
#include "vok_run.h"

namespace {

using namespace std::string_literals;
using test::Pc;

const std::vector<std::string> before = {"COMSPEC=C:\\COMMAND.COM", "KEEP=1", "v$$=0", "VOK=old"};

struct Seen {
    sim::RunResult run;
    std::string out, err;
    std::vector<std::string> environment;
    uint16_t resetFlag;
};

Seen runOnce(const std::string& arguments) {
    Pc pc;
    pc.setEnvironment(before);
    pc.addFile("C:\\ONE.TXT", 3000);
    pc.addChildProgram("C:\\P.EXE", [](const std::string&) { return sim::Machine::ChildResult{4, 0}; });
    pc.addTextFile("C:\\F.TXT", std::string(200, 'm'));
    pc.queueKeys({{0x1579, 5}, {0x1C0D, 6}});  // y and Enter, after T has emptied the buffer
    pc.setStandardInput("line\r\n");
    Seen seen;
    seen.run = pc.vok(arguments);
    seen.out = pc.standardOutput;
    seen.err = pc.standardError;
    seen.environment = pc.environment();
    seen.resetFlag = pc.wordAt(0x40, 0x72);
    return seen;
}

// Any switch makes the parser record a plain argument of length 0 where the slash stands. /M
// changes nothing here (the parent is the primary shell), so a command that reads a plain
// argument must do with " /M" exactly what it does without it.
TEST(EmptyPlainArgument, CountsAsNone) {
    std::vector<std::string> commands = {"F",  "FE", "FP", "Y", "YE", "B",  "BE", "BR", "V",
                                         "VE", "K",  "KE", "Q", "L",  "LE", "P",  "PE", "R",
                                         "RE", "Z",  "ZE", "#", "#E", "H",  "HE", "U",  "UE",
                                         "E",  "C",  "CE", "N", "NE", "S",  "SE", "I",  "IE"};
    for (const char* quoted : {"X \"C:\\P.EXE\"", "F \"ONE.TXT\"", "T \"F.TXT\"", "T \"NONE.TXT\""})
        commands.push_back(quoted);
    for (const std::string& command : commands) {
        Seen plain = runOnce(command);
        Seen switched = runOnce(command + " /M");
        EXPECT_EQ(switched.run.terminated, plain.run.terminated) << command;
        EXPECT_EQ(switched.run.exitCode, plain.run.exitCode) << command;
        EXPECT_EQ(switched.out, plain.out) << command;
        EXPECT_EQ(switched.err, plain.err) << command;
        EXPECT_EQ(switched.environment, plain.environment) << command;
    }
}

// F without a name, in every spelling: "Invalid command", exit code 0, nothing changed.
TEST(EmptyPlainArgument, FileCommandsWithoutAName) {
    for (const char* arguments :
         {"F", "F /E", "FE /E /C", "F /A /W2", "F \"ONE.TXT\" /R", "FE ''", "F /VX"}) {
        Seen seen = runOnce(arguments);
        EXPECT_TRUE(seen.run.terminated) << arguments;
        EXPECT_EQ(seen.run.exitCode, 0) << arguments;
        EXPECT_EQ(seen.err, test::invalidCommand) << arguments;
        EXPECT_EQ(seen.environment,
                  (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "KEEP=1", "v$$=1", "VOK=old"}))
            << arguments;
    }
}

// W keeps telling a switch from nothing: W /H reports the last start, W alone restarts.
TEST(EmptyPlainArgument, RestartReportsWithASwitch) {
    Seen report = runOnce("W /H");
    EXPECT_TRUE(report.run.terminated);
    EXPECT_FALSE(report.run.restarted);
    EXPECT_EQ(report.environment.back(), "VOK=0");
    Seen restart = runOnce("W");
    EXPECT_TRUE(restart.run.restarted);
    EXPECT_EQ(restart.resetFlag, 0x1234);
}

const std::vector<std::string> kept = {"COMSPEC=C:\\COMMAND.COM", "KEEP=1", "v$$=1"};

std::vector<std::string> keptAnd(const std::string& variable) {
    std::vector<std::string> after = kept;
    after.push_back(variable);
    return after;
}

// The tail of a program that passes a NUL: each text ends there, the scan goes on behind it.
TEST(NulInTheTail, EndsEveryText) {
    // The exit code and the whole environment afterwards.
    auto nul = [](std::string arguments, uint8_t exitCode, std::vector<std::string> after) {
        std::optional<std::string> value;  // VOK's, as the environment afterwards has it
        for (const std::string& variable : after)
            if (variable.rfind("VOK=", 0) == 0) value = variable.substr(4);
        return test::RunCase{.arguments = arguments,
                             .environment = before,
                             .exitCode = exitCode,
                             .value = value,
                             .environmentAfter = after};
    };
    test::expectRuns({
        nul("Z \"a\0b\""s, 1, keptAnd("VOK=a")),
        nul("Z \"\0KEEP=2\""s, 0, kept),
        nul("Z \"ab\0c\" 1 /U"s, 1, keptAnd("VOK=B")),
        nul("Z \"x\0\0y\" /Vn"s, 1, {"COMSPEC=C:\\COMMAND.COM", "KEEP=1", "v$$=1", "VOK=old", "N=x"}),
        nul("Z \"&KEEP\0x\""s, 1, keptAnd("VOK=1")),
        nul("# \"a\0bc\""s, 1, keptAnd("VOK=1")),
        nul("# \"a\0b\" b"s, 0, keptAnd("VOK=0")),
        nul("# \"abc\" 'b\0x'"s, 2, keptAnd("VOK=2")),
        nul("#E \"abc\0cd\" c"s, 2, keptAnd("VOK=ab")),
        nul("R 5 /VAB\0C"s, 5, {"COMSPEC=C:\\COMMAND.COM", "KEEP=1", "v$$=1", "VOK=old", "AB=5"}),
        nul("R 6 /V\0X"s, 6, keptAnd("VOK=6")),
    });
}

TEST(NulInTheTail, PromptsAndTheChildsTail) {
    Pc pc;
    pc.setStandardInput("v\r\n");
    pc.vok("ZE \"Name\0? \" /N"s);
    EXPECT_EQ(pc.standardOutput, "Namev\r");
    pc.vok("EC \"Hi\0there\""s);
    EXPECT_EQ(pc.standardOutput, "Hi\n\r");
    std::string seen;
    pc.addChildProgram("C:\\P.EXE", [&](const std::string& tail) {
        seen = tail;
        return sim::Machine::ChildResult{};
    });
    pc.vok("X \"C:\\P.EXE\" 'A.TXT\0 B.TXT'"s);
    EXPECT_EQ(seen, "A.TXT");
    EXPECT_EQ(pc.lastExec()->fcb2, std::string(1, '\0') + std::string(11, ' '));
}

// The store's own guard: a value ends at its first NUL (R /A of 0 or 256 is the character
// NUL: the variable goes), and a name holding a NUL is not written at all.
TEST(NulInTheStore, ValueEndsAndNameIsRefused) {
    for (const char* arguments : {"R 0 /A", "R 256 /A"}) {
        Pc pc;
        pc.setEnvironment(before);
        sim::RunResult r = pc.vok(arguments);
        EXPECT_EQ(r.exitCode, 0) << arguments;
        EXPECT_EQ(pc.environment(), kept) << arguments;
    }
    // Unguarded, "A\0B=" would be found as the stray entry A with B behind it.
    static bool stored;
    Pc pc;
    pc.setEnvironment({"v$$=0", "A", "B=2"});
    pc.run(
        +[] {
            vok::result = vok::ResultBuffer{};
            static const uint8_t name[] = {'A', 0, 'B', '='};
            vok::result.text[0] = 'x';
            vok::result.length = 1;
            stored =
                vok::storeResultVariableOrExit({name, sizeof name, false}, vok::StoreMode::withoutTraceCheck);
        },
        "");
    EXPECT_TRUE(stored);
    EXPECT_EQ(pc.environment(), (std::vector<std::string>{"v$$=0", "A", "B=2"}));
}

}  // namespace
