// C, I and N on the simulated PC: the key codes, allowed lists, echoes, timed waits, the
// countdown and the Ctrl-Break guard.
#include <gtest/gtest.h>

#include <optional>

#include "platform/data_areas.h"
#include "vok_run.h"

namespace {

using test::Pc;

constexpr uint16_t keyA = 0x1E61, keyX = 0x2D78, keyY = 0x1579, keyN = 0x316E;
constexpr uint16_t enter = 0x1C0D, escapeKey = 0x011B, space = 0x3920, ctrlC = 0x2E03;
constexpr uint16_t ctrlBreak = 0x0000;
constexpr uint16_t f1 = 0x3B00, f11 = 0x8500, pageUp = 0x4900, shiftTab = 0x0F00, altQ = 0x1000;
constexpr uint16_t greyUp = 0x48E0;
constexpr double ticksPerSecond = 1193180.0 / 65536;

double seconds(double ticks) { return ticks / ticksPerSecond; }

// Each run of the same string of two-byte writes shown once: "2\b2\b1\b" as "2\b1\b".
std::string collapsedPairs(const std::string& text) {
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        std::string pair = text.substr(i, 2);
        if (out.size() < 2 || out.substr(out.size() - 2) != pair) out += pair;
    }
    return out;
}

TEST(KeyCommand, CodesSurrogatesAndEchoes) {
    test::expectRuns({
        {.arguments = "C", .keys = {keyA}, .exitCode = 65, .value = "A", .output = "a"},
        {.arguments = "C", .keys = {0x1E41}, .exitCode = 65, .value = "A", .output = "A"},
        {.arguments = "C", .keys = {0x0635}, .exitCode = 53, .value = "5", .output = "5"},
        {.arguments = "C", .keys = {enter}, .exitCode = 125, .value = "}"},
        {.arguments = "C", .keys = {0x1B7D}, .exitCode = 125, .value = "}"},  // "}" typed
        {.arguments = "C", .keys = {escapeKey}, .exitCode = 126, .value = "~"},
        {.arguments = "C", .keys = {space}, .exitCode = 255, .value = "\xFF"},
        {.arguments = "C", .keys = {0x00FF}, .exitCode = 255, .value = "\xFF"},  // Alt-255
        {.arguments = "C",
         .keys = {0x1A7B},
         .exitCode = 123,
         .value = "{"},  // "{" and above are never echoed
        {.arguments = "C", .keys = {0x2B7C}, .exitCode = 124, .value = "|"},
        {.arguments = "C", .keys = {0x0E7F}, .exitCode = 127, .value = "\x7F"},
        {.arguments = "C", .keys = {0x2C7A}, .exitCode = 90, .value = "Z", .output = "z"},
        {.arguments = "CE", .keys = {keyA}, .exitCode = 65, .value = "A"},
        {.arguments = "C /C", .keys = {ctrlC}, .exitCode = 3, .value = "\x03", .output = "\x03"},
        {.arguments = "C /X", .keys = {f1}, .exitCode = 159, .value = "\x9F"},
        {.arguments = "C /X", .keys = {pageUp}, .exitCode = 173, .value = "\xAD"},
        {.arguments = "C /X", .keys = {0x1C00}, .exitCode = 128, .value = "\x80"},  // scan codes 28 to 150
        {.arguments = "C /E", .keys = {0x9600}, .exitCode = 250, .value = "\xFA"},
        {.arguments = "C /E", .keys = {0x9700, keyA}, .exitCode = 65, .value = "A", .output = "\aa"},
        {.arguments = "C /X",
         .keys = {shiftTab, altQ, keyA},
         .exitCode = 65,
         .value = "A",
         .output = "\a\aa"},
        {.arguments = "C",
         .keys = {f1, keyA},
         .exitCode = 65,
         .value = "A",
         .output = "\aa"},  // extended keys need /X
        {.arguments = "C /X",
         .keys = {f11, keyA},
         .exitCode = 65,
         .value = "A",
         .output = "a"},  // function 00h never gives F11
        {.arguments = "C /X",
         .keys = {greyUp},
         .exitCode = 172,
         .value = "\xAC"},  // ... and gives grey keys as ordinary ones
        {.arguments = "C /E", .keys = {f11}, .exitCode = 233, .value = "\xE9"},
        {.arguments = "C /E", .keys = {greyUp}, .exitCode = 224, .value = "\xE0"},
    });
}

TEST(KeyCommand, AllowedKeys) {
    test::expectRuns({
        {.arguments = "C yn", .keys = {keyX, 0x1559}, .exitCode = 89, .value = "Y", .output = "\aY"},
        {.arguments = "C 'yn'", .keys = {keyN}, .exitCode = 78, .value = "N", .output = "n"},
        {.arguments = "C YN", .keys = {keyY}, .exitCode = 89, .value = "Y", .output = "y"},
        {.arguments = "C }~", .keys = {keyA, escapeKey}, .exitCode = 126, .value = "~", .output = "\a"},
        {.arguments = "C }", .keys = {enter}, .exitCode = 125, .value = "}"},
        {.arguments = "C ' '", .keys = {keyA, space}, .exitCode = 255, .value = "\xFF", .output = "\a"},
        {.arguments = "C 'a b'", .keys = {space}, .exitCode = 255, .value = "\xFF"},
        {.arguments = "C \"Go?\" abc",
         .keys = {keyX, 0x3062},
         .exitCode = 66,
         .value = "B",
         .output = "Go?\ab"},
        {.arguments = "C \x9F /X /C",
         .keys = {ctrlC, f1},
         .exitCode = 159,
         .value = "\x9F",
         .output = "\a"},  // the list names F1 by its code
    });
}

TEST(KeyCommand, ScreenLineBreakUnlessN) {
    Pc pc;
    pc.setCursor(5, 10);
    pc.queueKeys({{keyA}});
    pc.vok("C");
    EXPECT_EQ(pc.cursorRow(), 6);
    EXPECT_EQ(pc.cursorColumn(), 0);
    Pc quiet;
    quiet.setCursor(5, 10);
    quiet.queueKeys({{keyA}});
    quiet.vok("C /N");
    EXPECT_EQ(quiet.cursorRow(), 5);
    EXPECT_EQ(quiet.cursorColumn(), 10);
}

TEST(KeyWaiting, ILooksAndIETakes) {
    struct Case {
        const char* arguments;
        bool keyQueued;
        uint8_t exitCode;
        std::optional<std::string> value;
        const char* echo;
        size_t keysLeft;
    };
    const Case cases[] = {
        {"I", true, 88, "X", "x", 1},
        {"IE", true, 88, "X", "", 0},
        {"I", false, 0, std::nullopt, "", 0},
        {"IE", false, 0, std::nullopt, "", 0},
        {"I ab", true, 0, std::nullopt, "\a", 1},  // refused, and it stays
        {"IE ab", true, 0, std::nullopt, "\a", 0},
        {"I /W5", true, 88, "X", "x", 1},  // a time has no effect on I
        {"I /W65535", true, 88, "X", "", 0},
        {"C /W", true, 88, "X", "", 0},  // the no-wait value: taken without echo
        {"C /W", false, 0, std::nullopt, "", 0},
        {"N /W0", true, 0, std::nullopt, "\a", 0},
    };
    for (const Case& c : cases) {
        Pc pc;
        pc.setEnvironment({"v$$=0", "VOK=old"});
        if (c.keyQueued) pc.queueKeys({{keyX}});
        double before = pc.ticks();
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), c.value) << c.arguments;
        EXPECT_EQ(pc.standardOutput, c.echo) << c.arguments;
        EXPECT_EQ(pc.keysWaiting(), c.keysLeft) << c.arguments;
        EXPECT_LT(pc.ticks() - before, 5) << c.arguments << ": no waiting";
    }
}

TEST(KeyWaiting, ILineBreakOnlyWithAPrompt) {
    Pc pc;
    pc.setCursor(2, 0);
    pc.vok("I");
    EXPECT_EQ(pc.cursorRow(), 2);
    pc.vok("I \"Key: \"");
    EXPECT_EQ(pc.standardOutput, "Key: ");
    EXPECT_EQ(pc.cursorRow(), 3);
}

// --- Timed waits --------------------------------------------------------------------------

struct Wait {
    sim::RunResult result;
    double seconds;
};

Wait timedRun(Pc& pc, const std::string& arguments, double startTick, std::vector<sim::Key> keys = {}) {
    pc.setTicks(startTick);
    for (sim::Key& key : keys)
        key.arrivalTick += startTick;
    pc.queueKeys(keys);
    sim::RunResult r = pc.vok(arguments);
    return {r, seconds(pc.ticks() - startTick)};
}

TEST(TimedWait, RunsOutAfterItsSeconds) {
    struct Case {
        const char* name;
        const char* arguments;
        double startSeconds;  // since midnight
        double pollStep;
        double least, most;  // how long the wait may last
    };
    const Case cases[] = {
        {"mid-minute", "C /W5", 30.5, 1.0 / 8, 4, 5.1},
        {"first second of an hour", "C /W5", 3600.1, 1.0 / 8, 4.8, 5.1},
        {"last second of an hour", "C /W5", 3599.9, 1.0 / 8, 4, 5.1},
        {"across midnight", "C /W5", 86398.5, 1.0 / 8, 4, 5.1},
        {"65000 seconds", "C /W65000", 1000.2, 2, 64999, 65001.5},
        {"N with seconds", "N 3", 10.5, 1.0 / 8, 2, 3.1},
        {"N: /W before the argument", "N 10 /W2", 10.5, 1.0 / 8, 1, 2.1},
        {"S times the first key", "S /W2", 10.5, 1.0 / 8, 1, 2.1},
        {"S /W is 65535 seconds", "S /W", 0.5, 2, 65534, 65536.5},
    };
    for (const Case& c : cases) {
        Pc pc;
        pc.setEnvironment({"v$$=0", "VOK=old"});
        pc.setPollStep(c.pollStep);
        double start = c.startSeconds * ticksPerSecond;
        if (start >= 0x1800B0) start -= 0x1800B0;
        Wait w = timedRun(pc, c.arguments, start);
        EXPECT_TRUE(w.result.terminated) << c.name;
        EXPECT_EQ(w.result.exitCode, 0) << c.name;
        EXPECT_EQ(pc.variable("VOK"), std::nullopt) << c.name << ": no default answer";
        EXPECT_GE(w.seconds, c.least) << c.name;
        EXPECT_LE(w.seconds, c.most) << c.name;
    }
}

TEST(TimedWait, KeyEndsTheWait) {
    Pc pc;
    Wait w = timedRun(pc, "C /W3", 100, {{keyA, ticksPerSecond}});
    EXPECT_EQ(w.result.exitCode, 65);
    EXPECT_EQ(pc.standardOutput, "a");
    EXPECT_NEAR(w.seconds, 1, 0.1);
}

TEST(TimedWait, RefusedKeyEndsTheTimeLimit) {
    Pc pc;
    Wait w = timedRun(pc, "C yn /W5", 100, {{keyA, ticksPerSecond}, {keyY, 20 * ticksPerSecond}});
    EXPECT_EQ(w.result.exitCode, 89);
    EXPECT_EQ(pc.standardOutput, "\ay");
    EXPECT_GT(w.seconds, 19);
}

TEST(TimedWait, CountdownOnStandardError) {
    Pc pc;
    Wait w = timedRun(pc, "C /W3 /K", 0);
    EXPECT_EQ(w.result.exitCode, 0);
    EXPECT_EQ(collapsedPairs(pc.standardError), "2\b1\b0\b*\b");
    EXPECT_EQ(pc.standardOutput, "");
    Pc longer;
    timedRun(longer, "N /W12 /K", 0);
    EXPECT_EQ(collapsedPairs(longer.standardError), "9\b8\b7\b6\b5\b4\b3\b2\b1\b0\b*\b") << "the last ten";
    Pc keyed;
    Wait k = timedRun(keyed, "C /W3 /K", 0, {{keyA, 1.5 * ticksPerSecond}});
    EXPECT_EQ(k.result.exitCode, 65);
    EXPECT_EQ(collapsedPairs(keyed.standardError), "2\b1\b*\b");
    Pc plain;
    timedRun(plain, "C /W3", 0);
    EXPECT_EQ(plain.standardError, "");
}

// --- N ---------------------------------------------------------------------------------------

TEST(YesNo, AnswersAndRefusals) {
    test::expectRuns({
        {.arguments = "N", .keys = {keyY}, .exitCode = 89, .value = "Y", .output = "y"},
        {.arguments = "N", .keys = {0x1559}, .exitCode = 89, .value = "Y", .output = "Y"},
        {.arguments = "N", .keys = {keyN}, .exitCode = 78, .value = "N", .output = "n"},
        {.arguments = "N", .keys = {escapeKey}, .exitCode = 126, .value = "~"},
        {.arguments = "N", .keys = {enter}, .exitCode = 125, .value = "}"},
        {.arguments = "NE", .keys = {keyY}, .exitCode = 89, .value = "Y"},
        {.arguments = "N \"Sure? \"",
         .keys = {keyA, space, keyN},
         .exitCode = 78,
         .value = "N",
         .output = "Sure? \a\an"},
        {.arguments = "N /X",
         .keys = {f1, keyY},
         .exitCode = 89,
         .value = "Y",
         .output = "\ay"},  // extended keys always refused
        {.arguments = "N /E", .keys = {f11, keyY}, .exitCode = 89, .value = "Y", .output = "\ay"},
        {.arguments = "N abc",
         .keys = {keyA, keyY},
         .exitCode = 89,
         .value = "Y",
         .output = "\ay"},  // the argument is not a list
    });
}

// --- The Ctrl-Break guard ------------------------------------------------------------------

platform::FarPointer vectorOf(Pc& pc, uint8_t number) {
    return {pc.wordAt(0, static_cast<uint16_t>(number * 4)),
            pc.wordAt(0, static_cast<uint16_t>(number * 4 + 2))};
}

bool same(platform::FarPointer a, platform::FarPointer b) {
    return a.offset == b.offset && a.segment == b.segment;
}

TEST(BreakGuard, VectorsComeBackWhateverEndsTheWait) {
    struct Case {
        const char* name;
        const char* arguments;
        std::vector<sim::Key> keys;
        uint8_t exitCode;
        bool byCtrlC;
    };
    const double t = ticksPerSecond;
    const Case cases[] = {
        {"key", "C /C", {{keyA, t}}, 65, false},
        {"timed key", "C /C /W3", {{keyA, t}}, 65, false},
        {"time-out", "C /C /W2 /K", {}, 0, false},
        {"Ctrl-Break ends a timed wait", "C /C /W5", {{ctrlBreak, t}}, 0, false},
        {"Ctrl-Break refused in a read", "C /C", {{ctrlBreak, t}, {keyA, 2 * t}}, 65, false},
        {"Ctrl-C is a key", "C /C", {{ctrlC, t}}, 3, false},
        {"N", "N /C /W3", {{keyY, t}}, 89, false},
        {"S", "S /C", {{keyA, t}, {enter, 2 * t}}, 1, false},
        {"S time-out", "S /C /W2", {}, 0, false},
        {"without /C Ctrl-C ends the run", "C", {{ctrlC, t}}, 0, true},
        {"without /C Ctrl-Break ends the run", "C /W5", {{ctrlBreak, t}}, 0, true},
        {"without /C in S", "S", {{keyA, t}, {ctrlBreak, 2 * t}}, 0, true},
    };
    for (const Case& c : cases) {
        Pc run;
        run.setEnvironment({"v$$=0", "VOK=old"});
        platform::FarPointer breakBefore = vectorOf(run, 0x1B);
        run.queueKeys(c.keys);
        sim::RunResult result = run.vok(c.arguments);
        EXPECT_TRUE(result.terminated) << c.name;
        EXPECT_EQ(result.byCtrlC, c.byCtrlC) << c.name;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(same(vectorOf(run, 0x1B), breakBefore)) << c.name;
        // The guard clears the BIOS's break bit, which FreeDOS would act on after the run.
        if (!c.byCtrlC) {
            EXPECT_EQ(run.byteAt(platform::bios::dataSegment, platform::bios::breakFlag) & 0x80, 0) << c.name;
        }
        if (c.byCtrlC) {
            EXPECT_EQ(run.variable("VOK"), "old") << c.name << ": DOS ended it, nothing was stored";
            EXPECT_NE(run.standardOutput.find("^C\r\n"), std::string::npos) << c.name;
        }
    }
}

TEST(BreakGuard, CtrlCWhileACountdownIsWrittenUnderC) {
    // A Ctrl-C that arrives as the clock is read is seen by DOS in the countdown write that
    // follows, while the guard is in place; otherwise the next look reads it as a key. Try
    // each phase of a pass.
    int endedByDos = 0;
    for (int phase = 0; phase < 8; ++phase) {
        Pc pc;
        platform::FarPointer breakBefore = vectorOf(pc, 0x1B);
        platform::FarPointer ctrlCBefore = vectorOf(pc, 0x23);
        pc.queueKeys({{ctrlC, 20 + phase / 8.0}});
        sim::RunResult r = pc.vok("C /C /W3 /K");
        EXPECT_TRUE(r.terminated);
        EXPECT_TRUE(r.byCtrlC || r.exitCode == 3) << phase;
        if (r.byCtrlC) ++endedByDos;
        EXPECT_TRUE(same(vectorOf(pc, 0x1B), breakBefore)) << phase;
        EXPECT_TRUE(same(vectorOf(pc, 0x23), ctrlCBefore)) << phase;
    }
    EXPECT_GT(endedByDos, 0);
}

TEST(BreakGuard, DosCtrlCHandlingThatReturnsLetsTheReadGoOn) {
    Pc pc;
    pc.useHelperProgram(true);  // its INT 23h returns
    pc.queueKeys({{ctrlC, 5}, {keyA, 10}});
    sim::RunResult r = pc.vok("C");
    EXPECT_FALSE(r.byCtrlC);
    EXPECT_EQ(r.exitCode, 65);
    EXPECT_EQ(pc.standardOutput, "^C\r\na");
}

std::vector<uint32_t> vectorTableWrites(const Pc& pc) {
    std::vector<uint32_t> writes;
    for (uint32_t address : pc.programWrites())
        if (address < 0x400) writes.push_back(address);
    return writes;
}

TEST(BreakGuard, HooksInt23hFirstAndPutsItBackLast) {
    Pc pc;
    pc.queueKeys({{keyA, 5}});
    pc.vok("C /C");
    const std::vector<uint32_t> expected = {0x8C, 0x8D, 0x8E, 0x8F, 0x6C, 0x6D, 0x6E, 0x6F,   // installed
                                            0x6C, 0x6D, 0x6E, 0x6F, 0x8C, 0x8D, 0x8E, 0x8F};  // removed
    EXPECT_EQ(vectorTableWrites(pc), expected);
    Pc open;
    open.queueKeys({{keyA, 5}});
    open.vok("C");
    EXPECT_EQ(vectorTableWrites(open), std::vector<uint32_t>{}) << "without /C nothing is hooked";
}

// A run that DOS ended inside the guard leaves its nesting depth behind in the program's
// memory; the next run, loaded afresh, hooks the vectors again.
TEST(BreakGuard, NextRunAfterOneThatDosEndedInsideTheGuardHooksAgain) {
    bool endedByDos = false;
    for (int phase = 0; phase < 8 && !endedByDos; ++phase) {
        Pc pc;
        pc.queueKeys({{ctrlC, 20 + phase / 8.0}});
        endedByDos = pc.vok("C /C /W3 /K").byCtrlC;
    }
    ASSERT_TRUE(endedByDos);
    Pc pc;
    pc.queueKeys({{keyA, 5}});
    pc.vok("C /C");
    EXPECT_EQ(vectorTableWrites(pc).size(), 16u);
}

}  // namespace
