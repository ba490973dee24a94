// R and RE: the ten operators, the product's 32 bits, /A and /H.
#include <gtest/gtest.h>

#include "vok_run.h"

namespace {

// The exit code is the low byte of the full result: 300 times 300 is 90000, hex 15F90, so it ends
// with hex 90, which is 144. The stored text keeps the whole number up to six digits; 655350 still
// fits, while 1000000 becomes "*" although its exit code 64 is still right.
TEST(Arithmetic, Operators) {
    // Sums and differences stay within 16 bits, so 3 minus 10 gives 65529, but products use 32. A
    // zero or absent /W leaves 10 unchanged under "/" and "!". The "=" operator answers 0, 1 or 2
    // for below, equal or above. RE subtracts even when "+" is given.
    test::expectRuns({
        {.arguments = "R 10 /W3", .exitCode = 13, .value = "13"},
        {.arguments = "R \"+\" 10 /W3", .exitCode = 13, .value = "13"},
        {.arguments = "RE 10 /W3", .exitCode = 7, .value = "7"},
        {.arguments = "RE \"+\" 10 /W3", .exitCode = 7, .value = "7"},
        {.arguments = "R \"-\" 10 /W3", .exitCode = 7, .value = "7"},
        {.arguments = "R \"-\" 3 /W10", .exitCode = 249, .value = "65529"},
        {.arguments = "R \"*\" 300 /W300", .exitCode = 144, .value = "90000"},
        {.arguments = "R \"*\" 65535 /W10", .exitCode = 246, .value = "655350"},
        {.arguments = "R \"*\" 1000 /W1000", .exitCode = 64, .value = "*"},
        {.arguments = "R \"*\" 65535 /W65535", .exitCode = 1, .value = "*"},
        {.arguments = "R \"*\" 256 /W256 /H", .value = "10000"},
        {.arguments = "R \"/\" 10 /W3", .exitCode = 3, .value = "3"},
        {.arguments = "R \"/\" 10 /W0", .exitCode = 10, .value = "10"},
        {.arguments = "R \"!\" 10 /W3", .exitCode = 1, .value = "1"},
        {.arguments = "R \"!\" 10", .exitCode = 10, .value = "10"},
        {.arguments = "R \"=\" 3 /W5", .value = "0"},
        {.arguments = "R \"=\" 5 /W5", .exitCode = 1, .value = "1"},
        {.arguments = "R \"=\" 6 /W5", .exitCode = 2, .value = "2"},
        {.arguments = "R \"=\" 65535 /W1", .exitCode = 2, .value = "2"},  // unsigned
        {.arguments = "R \"&\" 12 /W10", .exitCode = 8, .value = "8"},
        {.arguments = "R \"#\" 12 /W10", .exitCode = 14, .value = "14"},
        {.arguments = "R \"^\" 12 /W10", .exitCode = 6, .value = "6"},
        {.arguments = "R \"~\" 0", .exitCode = 255, .value = "65535"},
        {.arguments = "R \"~\" 5 /W7", .exitCode = 250, .value = "65530"},
        {.arguments = "R 65 /A", .exitCode = 65, .value = "A"},
        {.arguments = "R 321 /A", .exitCode = 65, .value = "A"},
        {.arguments = "R 10 /W3 /H", .exitCode = 13, .value = "D"},
        {.arguments = "R $FF /W1", .value = "256"},
        {.arguments = "R #A /W1", .exitCode = 66, .value = "66"},
        {.arguments = "R \"?\" 10 /W3", .exitCode = 13, .value = "13"},  // an unknown operator adds
        {.arguments = "R \"-x\" 10 /W3", .exitCode = 7, .value = "7"},   // only the first character counts
        {.arguments = "R 65535 /W1", .value = "0"},                      // wraps
        {.arguments = "R", .value = "0"},
    });
}

// With /R the variable receives the exit code instead of the result, so 90000 is stored as 144.
TEST(Arithmetic, ReturnCodeSwitchStoresTheExitCode) {
    test::Pc pc;
    EXPECT_EQ(pc.vok("R \"*\" 300 /W300 /R").exitCode, 144);
    EXPECT_EQ(pc.variable("VOK"), "144");
    // /H applies to the stored exit code too: 255 is written as FF, replacing the 144 left by the
    // first run.
    EXPECT_EQ(pc.vok("R 255 /R /H").exitCode, 255);
    EXPECT_EQ(pc.variable("VOK"), "FF");
}

}  // namespace
