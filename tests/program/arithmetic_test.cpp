// R and RE: the ten operators, the product's 32 bits, /A and /H.
#include <gtest/gtest.h>

#include "vok_run.h"

namespace {

struct Case {
    const char* arguments;
    const char* value;
    uint8_t exitCode;
};

TEST(Arithmetic, Operators) {
    const Case cases[] = {
        {"R 10 /W3", "13", 13},
        {"R \"+\" 10 /W3", "13", 13},
        {"RE 10 /W3", "7", 7},
        {"RE \"+\" 10 /W3", "7", 7},
        {"R \"-\" 10 /W3", "7", 7},
        {"R \"-\" 3 /W10", "65529", 249},
        {"R \"*\" 300 /W300", "90000", 144},
        {"R \"*\" 65535 /W10", "655350", 246},
        {"R \"*\" 1000 /W1000", "*", 64},
        {"R \"*\" 65535 /W65535", "*", 1},
        {"R \"*\" 256 /W256 /H", "10000", 0},
        {"R \"/\" 10 /W3", "3", 3},
        {"R \"/\" 10 /W0", "10", 10},
        {"R \"!\" 10 /W3", "1", 1},
        {"R \"!\" 10", "10", 10},
        {"R \"=\" 3 /W5", "0", 0},
        {"R \"=\" 5 /W5", "1", 1},
        {"R \"=\" 6 /W5", "2", 2},
        {"R \"=\" 65535 /W1", "2", 2},  // unsigned
        {"R \"&\" 12 /W10", "8", 8},
        {"R \"#\" 12 /W10", "14", 14},
        {"R \"^\" 12 /W10", "6", 6},
        {"R \"~\" 0", "65535", 255},
        {"R \"~\" 5 /W7", "65530", 250},
        {"R 65 /A", "A", 65},
        {"R 321 /A", "A", 65},
        {"R 10 /W3 /H", "D", 13},
        {"R $FF /W1", "256", 0},
        {"R #A /W1", "66", 66},
        {"R \"?\" 10 /W3", "13", 13},  // an unknown operator adds
        {"R \"-x\" 10 /W3", "7", 7},   // only the first character counts
        {"R 65535 /W1", "0", 0},       // wraps
        {"R", "0", 0},
    };
    for (const Case& c : cases) {
        test::Pc pc;
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_TRUE(r.terminated) << c.arguments;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), c.value) << c.arguments;
        EXPECT_EQ(pc.standardError, "") << c.arguments;
    }
}

TEST(Arithmetic, ReturnCodeSwitchStoresTheExitCode) {
    test::Pc pc;
    EXPECT_EQ(pc.vok("R \"*\" 300 /W300 /R").exitCode, 144);
    EXPECT_EQ(pc.variable("VOK"), "144");
    EXPECT_EQ(pc.vok("R 255 /R /H").exitCode, 255);
    EXPECT_EQ(pc.variable("VOK"), "FF");
}

}  // namespace
