// C, I and N on the simulated PC: the key codes, allowed lists, echoes, timed waits, the
// countdown and the Ctrl-Break guard.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "vok_run.h"

namespace {

using test::Pc;
using test::runOn;

// Key words as the BIOS returns them: scan code in the high byte, character in the low byte. 1E61h
// is scan code 1Eh with the character a.
constexpr uint16_t keyA = 0x1E61, keyX = 0x2D78, keyY = 0x1579, keyN = 0x316E;
constexpr uint16_t enter = 0x1C0D, escapeKey = 0x011B, space = 0x3920, ctrlC = 0x2E03;
constexpr uint16_t ctrlBreak = 0x0000;
// Extended keys have character 0 and are told apart by their scan code alone.
constexpr uint16_t f1 = 0x3B00, f11 = 0x8500, pageUp = 0x4900, shiftTab = 0x0F00, altQ = 0x1000;
// The grey arrow has the scan code of the ordinary one, 48h, but E0h in place of character 0.
constexpr uint16_t greyUp = 0x48E0;
// The PC timer's input clock divided by 65536, about 18.2 ticks a second.
constexpr double ticksPerSecond = 1193180.0 / 65536;

double seconds(double ticks) { return ticks / ticksPerSecond; }

// Each run of the same string of two-byte writes shown once: "2\b2\b1\b" as "2\b1\b".
std::string collapsedPairs(const std::string& text) {
    // The countdown writes a digit and a backspace again at every look at the clock, so how often
    // a digit repeats depends on the polling. Folding the repeats leaves the order of the digits
    // to compare. The text must begin on a pair, and an odd last byte is dropped.
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        std::string pair = text.substr(i, 2);
        // The size test comes first because substr would throw on a start before the beginning of
        // an empty string.
        if (out.size() < 2 || out.substr(out.size() - 2) != pair) out += pair;
    }
    return out;
}

TEST(KeyCommand, CodesSurrogatesAndEchoes) {
    // The exit code is the character in capitals, while the echo keeps the case typed. Enter, Esc
    // and the space bar become }, ~ and 255, which are not echoed. An extended key gives its scan
    // code plus 100: F1 is 59 and gives 159. Scan codes 28 to 150 are taken, giving 128 to 250;
    // Shift-Tab (15), Alt-Q (16) and 151 are refused with a BEL, and the read goes on. Under /E
    // the grey arrow gives its character, 224, and not 172.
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
    // The list is compared with the resulting code, not with the key word. So case does not
    // matter, } admits Enter, ~ admits Esc, a blank admits the space bar and 9Fh admits F1. Each
    // refused key costs one BEL. With /C, Ctrl-C is an ordinary key and is refused like others
    // when the list lacks it.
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
    // From row 5, column 10: the line break goes to the next row's start, or nowhere under /N.
    auto cursorAfter = [](const char* arguments, int row, int column) {
        return test::RunCase{.arguments = arguments,
                             .keys = {keyA},
                             .setUp = [](Pc& pc) { pc.setCursor(5, 10); },
                             .exitCode = 65,
                             .value = "A",
                             .output = "a",
                             .check =
                                 [=](Pc& pc, const sim::RunResult&) {
                                     EXPECT_EQ(pc.cursorRow(), row);
                                     EXPECT_EQ(pc.cursorColumn(), column);
                                 }};
    };
    test::expectRuns({cursorAfter("C", 6, 0), cursorAfter("C /N", 5, 10)});
}

TEST(KeyWaiting, ILooksAndIETakes) {
    // None of these waits: the run takes less than 5 ticks.
    auto noWait = [](test::RunCase c) {
        c.check = [](Pc& pc, const sim::RunResult& r) {
            EXPECT_LT(pc.ticks() - r.startTick, 5) << "no waiting";
        };
        return c;
    };
    test::expectRuns(
        {
            noWait({.arguments = "I",
                    .keys = {keyX},
                    .exitCode = 88,
                    .value = "X",
                    .output = "x",
                    .keysLeft = 1}),
            noWait({.arguments = "IE", .keys = {keyX}, .exitCode = 88, .value = "X"}),
            noWait({.arguments = "I"}),
            noWait({.arguments = "IE"}),
            noWait({.arguments = "I ab", .keys = {keyX}, .output = "\a", .keysLeft = 1}),  // refused, and it
                                                                                           // stays
            noWait({.arguments = "IE ab", .keys = {keyX}, .output = "\a"}),
            noWait({.arguments = "I /W5",
                    .keys = {keyX},
                    .exitCode = 88,
                    .value = "X",
                    .output = "x",
                    .keysLeft = 1}),
            noWait({.arguments = "I /W65535", .keys = {keyX}, .exitCode = 88, .value = "X"}),  // a time: no
                                                                                               // effect
            noWait(
                {.arguments = "C /W", .keys = {keyX}, .exitCode = 88, .value = "X"}),  // taken without echo
            noWait({.arguments = "C /W"}),
            noWait({.arguments = "N /W0", .keys = {keyX}, .output = "\a"}),
        },
        test::oldValue);
}

TEST(KeyWaiting, ILineBreakOnlyWithAPrompt) {
    Pc pc;
    pc.setCursor(2, 0);
    auto onRow = [](int row) {
        return [row](Pc& pc, const sim::RunResult&) { EXPECT_EQ(pc.cursorRow(), row); };
    };
    runOn(pc, {.arguments = "I", .check = onRow(2)});
    runOn(pc, {.arguments = "I \"Key: \"", .output = "Key: ", .check = onRow(3)});
}

// --- Timed waits --------------------------------------------------------------------------

TEST(TimedWait, RunsOutAfterItsSeconds) {
    // When a wait starts (seconds since midnight) and how long it may last. It ends without a
    // key and without a default answer.
    auto runsOut = [](const char* name, const char* arguments, double startSeconds, double pollStep,
                      double least, double most, std::string echo = "") {
        double start = startSeconds * ticksPerSecond;
        if (start >= 0x1800B0) start -= 0x1800B0;
        test::RunCase c{
            .arguments = arguments, .name = name, .startTick = start, .pollStep = pollStep, .output = echo};
        c.check = [=](Pc& pc, const sim::RunResult&) {
            const double took = seconds(pc.ticks() - start);
            EXPECT_GE(took, least);
            EXPECT_LE(took, most);
        };
        return c;
    };
    test::expectRuns(
        {
            runsOut("mid-minute", "C /W5", 30.5, 1.0 / 8, 4, 5.1),
            runsOut("first second of an hour", "C /W5", 3600.1, 1.0 / 8, 4.8, 5.1),
            runsOut("last second of an hour", "C /W5", 3599.9, 1.0 / 8, 4, 5.1),
            runsOut("across midnight", "C /W5", 86398.5, 1.0 / 8, 4, 5.1),
            runsOut("65000 seconds", "C /W65000", 1000.2, 2, 64999, 65001.5),
            runsOut("N with seconds", "N 3", 10.5, 1.0 / 8, 2, 3.1),
            runsOut("N: /W before the argument", "N 10 /W2", 10.5, 1.0 / 8, 1, 2.1),
            runsOut("S times the first key", "S /W2", 10.5, 1.0 / 8, 1, 2.1, "\a"),
            runsOut("S /W is 65535 seconds", "S /W", 0.5, 2, 65534, 65536.5, "\a"),
        },
        test::oldValue);
}

TEST(TimedWait, KeyEndsTheWait) {
    test::expectRun({.arguments = "C /W3",
                     .timedKeys = {{keyA, ticksPerSecond}},
                     .startTick = 100,
                     .exitCode = 65,
                     .value = "A",
                     .output = "a",
                     .check = [](Pc& pc, const sim::RunResult& r) {
                         EXPECT_NEAR(seconds(pc.ticks() - r.startTick), 1, 0.1);
                     }});
}

TEST(TimedWait, RefusedKeyEndsTheTimeLimit) {
    test::expectRun(
        {.arguments = "C yn /W5",
         .timedKeys = {{keyA, ticksPerSecond}, {keyY, 20 * ticksPerSecond}},
         .startTick = 100,
         .exitCode = 89,
         .value = "Y",
         .output = "\ay",
         .check = [](Pc& pc, const sim::RunResult& r) { EXPECT_GT(seconds(pc.ticks() - r.startTick), 19); }});
}

TEST(TimedWait, CountdownOnStandardError) {
    // Each digit is written again on every pass; the runs of the same pair count once.
    auto countdown = [](std::string digits) {
        return
            [digits](Pc& pc, const sim::RunResult&) { EXPECT_EQ(collapsedPairs(pc.standardError), digits); };
    };
    test::expectRuns({
        {.arguments = "C /W3 /K", .startTick = 0, .errors = std::nullopt, .check = countdown("2\b1\b0\b*\b")},
        // the last ten
        {.arguments = "N /W12 /K",
         .startTick = 0,
         .errors = std::nullopt,
         .check = countdown("9\b8\b7\b6\b5\b4\b3\b2\b1\b0\b*\b")},
        {.arguments = "C /W3 /K",
         .timedKeys = {{keyA, 1.5 * ticksPerSecond}},
         .startTick = 0,
         .exitCode = 65,
         .value = "A",
         .output = "a",
         .errors = std::nullopt,
         .check = countdown("2\b1\b*\b")},
        {.arguments = "C /W3", .startTick = 0},
    });
}

// --- N ---------------------------------------------------------------------------------------

TEST(YesNo, AnswersAndRefusals) {
    // Besides Y and N, Esc and Enter are taken with the same codes as in C, while the space bar is
    // refused. Extended keys cost a BEL even under /X or /E. The letters in N abc admit nothing: A
    // is refused although it is among them.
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

TEST(BreakGuard, VectorsComeBackWhateverEndsTheWait) {
    // INT 1Bh is as it was before the run, and the BIOS's break bit is clear (FreeDOS would act
    // on it after the run), whatever ends the wait (runOn checks that of every run); DOS's end
    // of a run stores nothing.
    const double t = ticksPerSecond;
    using test::Ending;
    test::expectRuns(
        {
            {.arguments = "C /C",
             .name = "key",
             .timedKeys = {{keyA, t}},
             .exitCode = 65,
             .value = "A",
             .output = "a"},
            {.arguments = "C /C /W3",
             .name = "timed key",
             .timedKeys = {{keyA, t}},
             .exitCode = 65,
             .value = "A",
             .output = "a"},
            {.arguments = "C /C /W2 /K", .name = "time-out", .errors = std::nullopt},
            {.arguments = "C /C /W5",
             .name = "Ctrl-Break ends a timed wait",
             .timedKeys = {{ctrlBreak, t}},
             .keysLeft = 1},
            {.arguments = "C /C",
             .name = "Ctrl-Break refused in a read",
             .timedKeys = {{ctrlBreak, t}, {keyA, 2 * t}},
             .exitCode = 65,
             .value = "A",
             .output = "\aa"},
            {.arguments = "C /C",
             .name = "Ctrl-C is a key",
             .timedKeys = {{ctrlC, t}},
             .exitCode = 3,
             .value = "\x03",
             .output = "\x03"},
            {.arguments = "N /C /W3", .timedKeys = {{keyY, t}}, .exitCode = 89, .value = "Y", .output = "y"},
            {.arguments = "S /C",
             .timedKeys = {{keyA, t}, {enter, 2 * t}},
             .exitCode = 1,
             .value = "a",
             .output = "a"},
            {.arguments = "S /C /W2", .name = "S time-out", .output = "\a"},
            {.arguments = "C",
             .name = "without /C Ctrl-C ends the run",
             .timedKeys = {{ctrlC, t}},
             .ending = Ending::byCtrlC,
             .value = "old",
             .output = "^C\r\n"},
            {.arguments = "C /W5",
             .name = "without /C Ctrl-Break ends the run",
             .timedKeys = {{ctrlBreak, t}},
             .ending = Ending::byCtrlC,
             .value = "old",
             .output = "^C\r\n"},
            {.arguments = "S",
             .name = "without /C in S",
             .timedKeys = {{keyA, t}, {ctrlBreak, 2 * t}},
             .ending = Ending::byCtrlC,
             .value = "old",
             .output = "a^C\r\n"},
        },
        test::oldValue);
}

TEST(BreakGuard, CtrlCWhileACountdownIsWrittenUnderC) {
    // A Ctrl-C that arrives as the clock is read is seen by DOS in the countdown write that
    // follows, while the guard is in place; otherwise the next look reads it as a key. Try
    // each phase of a pass.
    int endedByDos = 0;
    for (int phase = 0; phase < 8; ++phase) {
        Pc pc;
        const auto breakBefore = test::vectorOf(pc, 0x1B);
        const auto ctrlCBefore = test::vectorOf(pc, 0x23);
        pc.queueKeys({{ctrlC, 20 + phase / 8.0}});
        sim::RunResult r = pc.vok("C /C /W3 /K");
        EXPECT_TRUE(r.terminated);
        EXPECT_TRUE(r.byCtrlC || r.exitCode == 3) << phase;
        if (r.byCtrlC) ++endedByDos;
        EXPECT_EQ(test::vectorOf(pc, 0x1B), breakBefore) << phase;
        EXPECT_EQ(test::vectorOf(pc, 0x23), ctrlCBefore) << phase;
    }
    EXPECT_GT(endedByDos, 0);
}

TEST(BreakGuard, DosCtrlCHandlingThatReturnsLetsTheReadGoOn) {
    test::expectRun({.arguments = "C",
                     .timedKeys = {{ctrlC, 5}, {keyA, 10}},
                     .setUp = [](Pc& pc) { pc.useHelperProgram(true); },  // its INT 23h returns
                     .exitCode = 65,
                     .value = "A",
                     .output = "^C\r\na"});
}

std::vector<uint32_t> vectorTableWrites(const Pc& pc) {
    std::vector<uint32_t> writes;
    for (uint32_t address : pc.programWrites())
        if (address < 0x400) writes.push_back(address);
    return writes;
}

TEST(BreakGuard, HooksInt23hFirstAndPutsItBackLast) {
    const std::vector<uint32_t> expected = {0x8C, 0x8D, 0x8E, 0x8F, 0x6C, 0x6D, 0x6E, 0x6F,   // installed
                                            0x6C, 0x6D, 0x6E, 0x6F, 0x8C, 0x8D, 0x8E, 0x8F};  // removed
    auto writes = [](std::vector<uint32_t> addresses) {
        return [addresses](Pc& pc, const sim::RunResult&) { EXPECT_EQ(vectorTableWrites(pc), addresses); };
    };
    test::expectRuns({
        {.arguments = "C /C",
         .timedKeys = {{keyA, 5}},
         .exitCode = 65,
         .value = "A",
         .output = "a",
         .check = writes(expected)},
        {.arguments = "C",
         .name = "without /C nothing is hooked",
         .timedKeys = {{keyA, 5}},
         .exitCode = 65,
         .value = "A",
         .output = "a",
         .check = writes({})},
    });
}

// A run that DOS ended inside the guard leaves its nesting depth behind in the program's memory;
// the next run, loaded afresh, hooks the vectors again.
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
