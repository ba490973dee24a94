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
    struct Case {
        const char* switches;
        std::vector<uint16_t> divisors;
        const char* output;
    };
    const Case cases[] = {{"/S0", {}, "x\n\r"},
                          {"", {}, "x\n\r"},  // level 1 is only for commands that beep
                          {"/S16", {676}, "x\n\r"},
                          {"/S17", {676, 676}, "x\n\r"},
                          {"/S36", {1352, 2704}, "x\n\r"},
                          {"/S15", {10140}, "x\n\r"}};
    for (const Case& c : cases) {
        Pc pc;
        pc.vok(std::string("EC \"x\" ") + c.switches);
        ASSERT_EQ(pc.tones.size(), c.divisors.size()) << c.switches;
        for (size_t i = 0; i < c.divisors.size(); ++i)
            EXPECT_EQ(pc.tones[i].divisor, c.divisors[i]);
        EXPECT_EQ(pc.standardOutput, c.output);
    }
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
    struct Case {
        const char* tail;
        uint8_t exitCode;
    };
    const Case cases[] = {
        {" R5", 5},         // the scan starts right after the letter
        {" RE 10 /W3", 7},  // E suffix: subtraction
        {"  R 5", 0},       // two blanks: the scan starts at the letter itself
        {" r 5", 5},        // DOS upper-cases the FCB name
        {" R\t5", 5},
    };
    for (const Case& c : cases) {
        Pc pc;
        sim::RunResult r = pc.run(vokMain, c.tail);
        EXPECT_EQ(r.exitCode, c.exitCode) << '"' << c.tail << '"';
    }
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
    struct Case {
        std::string value;
        bool banner;
        std::string after;
    };
    const Case cases[] = {{"?", true, "0"},
                          {"0", false, "1"},
                          {"\xFF", true, "0"},
                          {"", true, "0"},  // an empty counter counts as absent
                          {"A", true, "0"}};
    for (const Case& c : cases) {
        sim::Machine pc;
        pc.setEnvironment({"A=1", "v$$=" + c.value, "B=2"});
        pc.run(vokMain, " R 1 /V-");
        EXPECT_EQ(pc.standardOutput, c.banner ? test::banner : "") << c.value;
        EXPECT_EQ(pc.variable("v$$"), c.after) << c.value;
        EXPECT_EQ(pc.variable("B"), "2");
    }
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
