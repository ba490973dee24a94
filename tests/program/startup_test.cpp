// Start-up, the command word, the echo command, dispatch and the exit path.
#include <gtest/gtest.h>

#include "vok_run.h"

namespace vok {
struct Banner;  // the banner's bytes in memory
extern Banner banner;
}  // namespace vok

namespace {

using test::Pc;

TEST(Echo, QuotedWordAloneOrWithEC) {
    for (const char* arguments : {"\"Hello\"", "EC \"Hello\""}) {
        Pc pc;
        pc.setEnvironment({"v$$=0", "VOK=old"});
        sim::RunResult r = pc.vok(arguments);
        EXPECT_TRUE(r.terminated);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(pc.standardOutput, "Hello\n\r") << arguments;
        EXPECT_EQ(pc.variable("VOK"), "old");
    }
    Pc pc;
    pc.vok("EC \"Hello\" /N");
    EXPECT_EQ(pc.standardOutput, "Hello");
}

// Below /S2 the help pager shows instead (help_test.cpp).
TEST(Echo, WithoutQuotedTextAtS2Sounds) {
    Pc pc;
    pc.vok("EC /S2");
    ASSERT_EQ(pc.tones.size(), 1u);
    EXPECT_EQ(pc.tones[0].divisor, 1352);
    EXPECT_EQ(pc.standardOutput, "");
}

TEST(Echo, WithAttributeGoesThroughTheBios) {
    Pc pc;
    pc.setCursor(3, 5);
    pc.vok("EC \"Hi\" /A31");
    EXPECT_EQ(pc.screenRow(3).substr(5, 2), "Hi");
    EXPECT_EQ(pc.screenAttribute(3, 5), 0x1F);
    EXPECT_EQ(pc.screenAttribute(3, 6), 0x1F);
    EXPECT_EQ(pc.cursorColumn(), 7);
    EXPECT_EQ(pc.standardOutput, "\n\r");
}

TEST(Echo, ReversedAttributeAndTheLengthLimit) {
    Pc pc;
    pc.setScreenCell(0, 0, ' ', 0x9E);  // blinking yellow on blue: reversed, no blink or intensity
    pc.setCursor(0, 0);
    pc.vok("EC \"x\" /A /N");
    EXPECT_EQ(pc.screenAttribute(0, 0), 0x61);
    Pc wide;
    wide.setCursor(1, 0);
    wide.vok("EC \"" + std::string(100, 'w') + "\" /A31 /N");
    EXPECT_EQ(wide.screenRow(1), std::string(79, 'w') + " ");
    EXPECT_EQ(wide.screenRow(2), std::string(80, ' '));
}

TEST(Echo, Sounds) {
    // The tones' timer divisors; the echo is there whatever /S says.
    auto sounds = [](const char* switches, std::vector<uint16_t> divisors) {
        return test::RunCase{.arguments = std::string("EC \"x\" ") + switches,
                             .output = "x\n\r",
                             .check = [divisors](Pc& pc, const sim::RunResult&) {
                                 ASSERT_EQ(pc.tones.size(), divisors.size());
                                 for (size_t i = 0; i < divisors.size(); ++i)
                                     EXPECT_EQ(pc.tones[i].divisor, divisors[i]);
                             }};
    };
    test::expectRuns({
        sounds("/S0", {}),
        sounds("", {}),  // level 1 is only for commands that beep
        sounds("/S16", {676}),
        sounds("/S17", {676, 676}),
        sounds("/S36", {1352, 2704}),
        sounds("/S15", {10140}),
    });
}

TEST(Sound, ToneLastsFiveToSixTicksFromAnyStart) {
    for (double start : {0.0, 0.1, 0.5, 0.95, 254.3, 255.7}) {
        // The clock moves on each poll; a small step keeps the gap between opening the gate
        // and the first read of the tick count as short as on a real machine.
        constexpr double step = 0.001;
        Pc pc;
        pc.setPollStep(step);
        pc.setTicks(start);
        pc.vok("EC /S16");
        ASSERT_EQ(pc.tones.size(), 1u);
        double length = pc.tones[0].endTick - pc.tones[0].startTick;
        EXPECT_GT(length, 5.0) << start;
        EXPECT_LE(length, 6.0 + step) << start;
    }
}

// The command word selects the scan start: E suffix, BR and FP, and a second letter that
// becomes the start of the plain argument. R shows it: the plain argument is its operand.
TEST(Dispatch, CommandWordAndScanStart) {
    // The tail is a blank and the arguments.
    test::expectRuns({
        {.arguments = "R5", .exitCode = 5, .value = "5"},         // the scan starts right after the letter
        {.arguments = "RE 10 /W3", .exitCode = 7, .value = "7"},  // E suffix: subtraction
        {.arguments = " R 5", .value = "0"},  // two blanks: the scan starts at the letter itself
        {.arguments = "r 5", .exitCode = 5, .value = "5"},  // DOS upper-cases the FCB name
        {.arguments = "R\t5", .exitCode = 5, .value = "5"},
    });
}

TEST(Startup, Dos1EndsWithPlainTerminate) {
    Pc pc;
    pc.setDosVersion(0, 0);
    sim::RunResult r = pc.vok("R 5");
    EXPECT_TRUE(r.terminated);
    EXPECT_TRUE(r.plainTerminate);
    EXPECT_EQ(pc.standardOutput, test::invalidCommand);  // DOS 1 has only the console
    EXPECT_EQ(pc.variable("VOK"), std::nullopt);
}

// A run that ends before the version test (here: a block without the end of its list) still
// ends under DOS 1, which has no function 4Ch.
TEST(Startup, Dos1EndsEvenBeforeTheVersionTest) {
    Pc pc;
    pc.setDosVersion(0, 0);
    pc.setParentEnvironmentBytes(std::vector<uint8_t>(32, 'x'), 32);
    sim::RunResult r = pc.vok("R 5");
    EXPECT_TRUE(r.terminated);
    EXPECT_TRUE(r.plainTerminate);
}

TEST(Startup, BannerOnRunsOneSeventeenAndThirtyThree) {
    sim::Machine pc;
    pc.setEnvironment({"COMSPEC=C:\\COMMAND.COM"});
    for (int run = 1; run <= 34; ++run) {
        pc.run(vokMain, " R 1");
        bool due = run == 1 || run == 17 || run == 33;
        EXPECT_EQ(pc.standardOutput, due ? test::banner : "") << "run " << run;
        char expected = static_cast<char>('0' + (run - 1) % 16);
        EXPECT_EQ(pc.variable("v$$"), std::string(1, expected)) << "run " << run;
    }
}

TEST(Startup, CounterEdgeValues) {
    // The counter's value before and after; a value it cannot raise shows the banner and
    // starts it again at "0".
    auto counter = [](std::string before, bool banner, std::string after) {
        return test::RunCase{.arguments = "R 1 /V-",
                             .name = "v$$=" + before,
                             .environment = {{"A=1", "v$$=" + before, "B=2"}},
                             .exitCode = 1,
                             .output = banner ? test::banner : "",
                             .check = [after](Pc& pc, const sim::RunResult&) {
                                 EXPECT_EQ(pc.variable("v$$"), after);
                                 EXPECT_EQ(pc.variable("B"), "2");
                             }};
    };
    test::expectRuns({
        counter("?", true, "0"),
        counter("0", false, "1"),
        counter("\xFF", true, "0"),
        counter("", true, "0"),  // an empty counter counts as absent
        counter("A", true, "0"),
    });
}

TEST(Startup, AlteredBannerIsAnInvalidCommand) {
    // The banner changed in the image DOS loaded, as from a patched file.
    struct Patched {
        static void run() {
            reinterpret_cast<char*>(&vok::banner)[5] = 'X';
            vokMain();
        }
    };
    Pc pc;
    sim::RunResult r = pc.run(Patched::run, " R 5");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.standardError, test::invalidCommand);
    EXPECT_EQ(pc.variable("VOK"), std::nullopt);
    EXPECT_EQ(pc.variable("v$$"), "0");  // nothing ran
}

}  // namespace
