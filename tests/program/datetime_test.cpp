// H and HE: the fields of the code, the country's layout, /S, /C and the country call.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vok_run.h"

namespace {

constexpr sim::Country dayMonthYear{1, 1, '-', ':'};
constexpr sim::Country yearMonthDay{1, 2, '-', ':'};

// At test::Clock's Sunday 7 May 1995, 10:05:03.42, in the USA, unless a case says otherwise.
void expectCases(std::vector<test::RunCase> cases) {
    for (test::RunCase& c : cases)
        if (!c.clock) c.clock = test::Clock{};
    test::expectRuns(cases);
}

TEST(DateTime, NumberForm) {
    expectCases({
        {.arguments = "H", .value = "0"},
        {.arguments = "H 2", .exitCode = 7, .value = "7"},
        {.arguments = "H 4", .exitCode = 5, .value = "5"},
        {.arguments = "H 8", .exitCode = 95, .value = "1995"},
        {.arguments = "H 8", .clock = test::Clock{2024, 5, 7}, .exitCode = 124, .value = "2024"},
        {.arguments = "H 512", .exitCode = 95, .value = "95"},
        {.arguments = "H 16", .exitCode = 10, .value = "10"},
        {.arguments = "H 32", .exitCode = 5, .value = "5"},
        {.arguments = "H 64", .exitCode = 3, .value = "3"},
        {.arguments = "H 256", .exitCode = 42, .value = "42"},
        {.arguments = "H 6", .exitCode = 5, .value = "5"},
        {.arguments = "H 6", .country = dayMonthYear, .exitCode = 7, .value = "7"},
        {.arguments = "H 14", .country = yearMonthDay, .exitCode = 95, .value = "1995"},
        {.arguments = "H 136", .exitCode = 1, .value = "1995"},
        {.arguments = "H 136", .country = yearMonthDay, .exitCode = 1, .value = "1995"},
        {.arguments = "H 132", .exitCode = 1, .value = "5"},
        {.arguments = "H 144", .value = "10"},
        {.arguments = "H 128"},
        {.arguments = "H 520", .exitCode = 95, .value = "95"},
        {.arguments = "H 14", .exitCode = 5, .value = "5"},
        {.arguments = "H 14 /C", .exitCode = 7, .value = "7847"},
        {.arguments = "HE 14 /C", .exitCode = 7, .value = "7847"},
        {.arguments = "H /C /H", .exitCode = 7, .value = "1EA7"},
        {.arguments = "H 15", .value = "0"},  // the day of the week comes first
        {.arguments = "H 112 /S4",
         .exitCode = 10,
         .value = "10"},  // /S changes the separators and order, not the field
        {.arguments = "H 6 /S1", .exitCode = 7, .value = "7"},
        {.arguments = "H 8 /H", .exitCode = 95, .value = "7CB"},
        {.arguments = "H 1", .clock = test::Clock{2003, 1, 1}, .exitCode = 3, .value = "3"},  // a Wednesday
        {.arguments = "H 96", .clock = test::Clock{1995, 5, 7, 0, 5, 3, 0}, .exitCode = 5, .value = "5"},
        {.arguments = "H 2",
         .country = sim::Country{0, 0, 0, 0, 2},
         .exitCode = 7,
         .value = "7"},  // the country call is not needed for the number
    });
}

TEST(DateTime, TextForm) {
    const sim::Country dots{1, 1, '.', '.'};
    expectCases({
        {.arguments = "HE 14", .exitCode = 1, .value = " 5-07-1995"},
        {.arguments = "HE 14 /A", .exitCode = 1, .value = "05-07-1995"},
        {.arguments = "HE 14 /A5", .exitCode = 1, .value = " 5-07-1995"},
        {.arguments = "HE 14 /T", .exitCode = 1, .value = "5-07-1995"},
        {.arguments = "HE \"Today is \" 14", .exitCode = 1, .value = "Today is 05-07-1995"},
        {.arguments = "HE 15",
         .clock = test::Clock{1995, 6, 7},
         .exitCode = 1,
         .value = " 3-06-07-1995"},  // a Wednesday
        {.arguments = "HE 526", .exitCode = 1, .value = " 5-07-95"},
        {.arguments = "HE 126", .exitCode = 1, .value = " 5-07-1995 10:05:03"},
        {.arguments = "HE 112",
         .clock = test::Clock{1995, 5, 7, 9, 5, 3},
         .exitCode = 1,
         .value = " 9:05:03"},
        {.arguments = "HE 126",
         .clock = test::Clock{2003, 1, 2, 9, 5, 3},
         .exitCode = 1,
         .value = " 1-02-2003  9:05:03"},
        {.arguments = "HE 14", .country = dayMonthYear, .exitCode = 1, .value = " 7-05-1995"},
        {.arguments = "HE 14", .country = yearMonthDay, .exitCode = 1, .value = "1995-05-07"},
        {.arguments = "HE 14 /S2", .exitCode = 1, .value = "1995-05-07"},
        {.arguments = "HE 14 /S4", .exitCode = 1, .value = "05071995"},
        {.arguments = "HE 126 /S6", .exitCode = 1, .value = "19950507 100503"},
        {.arguments = "HE 14 /S7", .country = dayMonthYear, .exitCode = 1, .value = "07051995"},
        {.arguments = "HE 14 /S3", .country = dayMonthYear, .exitCode = 1, .value = " 7-05-1995"},
        {.arguments = "HE 14 /H", .clock = test::Clock{1995, 10, 7}, .exitCode = 1, .value = " A-07-7CB"},
        {.arguments = "HE 126", .country = dots, .exitCode = 1, .value = " 7.05.1995 10.05.03"},
        {.arguments = "HE 14",
         .country = sim::Country{358, 0, '-', ':'},
         .exitCode = 102,
         .value = " 5-07-1995"},
        {.arguments = "HE 0", .value = " 0"},
        {.arguments = "HE 1", .exitCode = 1, .value = " 0"},
        {.arguments = "HE 256", .exitCode = 1},
        {.arguments = "HE 128", .exitCode = 1},
        {.arguments = "HE \"At\" 16", .exitCode = 1, .value = "At10"},
        {.arguments = "HE \"At \" 48", .exitCode = 1, .value = "At 10:05"},
        {.arguments = "HE \"Day\" 0", .value = "Day 0"},
        {.arguments = "HE 14 /U",
         .exitCode = 1,
         .value = "\xFF"
                  "5-07-1995"},
    });
}

// A failing call leaves "-", ":" and month-day-year, and gives DOS's error code.
TEST(DateTime, CountryCallFails) {
    expectCases({
        {.arguments = "HE 126",
         .country = sim::Country{1, 1, '.', '.', 2},
         .exitCode = 2,
         .value = " 5-07-1995 10:05:03"},
        {.arguments = "HE 0", .country = sim::Country{1, 1, '.', '.', 2}, .value = " 0"},
    });
}

// DOS 2's record has no separators: the defaults stay, and no zero byte gets into the value.
TEST(DateTime, RecordWithoutSeparators) {
    test::Pc pc;
    pc.setDosVersion(2, 11);
    pc.setDate(1995, 5, 7);
    pc.setTime(10, 5, 3);
    pc.setCountry({1, 1, '.', '.'});
    EXPECT_EQ(pc.vok("HE 126").exitCode, 0);
    EXPECT_EQ(pc.variable("VOK"), " 7-05-1995 10:05:03");
    pc.setCountry({1, 1, 0, 0});
    pc.setDosVersion(6, 22);
    EXPECT_EQ(pc.vok("HE 126").exitCode, 1);
    EXPECT_EQ(pc.variable("VOK"), " 7-05-1995 10:05:03");
}

// /W (seconds, or /X a time of day) makes the quoted text a prompt: it is no prefix then,
// even when the time of day is the current minute and nothing is waited for.
TEST(DateTime, WaitTakesThePromptFromThePrefix) {
    expectCases({
        {.arguments = "HE \"Wait\" 14 /X /W1005", .exitCode = 1, .value = " 5-07-1995"},
        {.arguments = "HE \"Wait\" 14", .exitCode = 1, .value = "Wait05-07-1995"},
    });
    for (const char* arguments : {"HE \"Wait\" 14 /W5", "HE \"Wait\" 14 /X /W1006"}) {
        test::Pc pc;
        pc.setDate(1995, 7, 5);
        pc.setTime(10, 5, 3);
        pc.setPollStep(4);
        EXPECT_EQ(pc.vok(arguments).exitCode, 1) << arguments;
        EXPECT_EQ(pc.variable("VOK"), " 7-05-1995") << arguments;
        EXPECT_EQ(pc.standardOutput, "Wait") << arguments;
    }
}

// The wait is the C command's: a key ends it early and is echoed in the number form only; the
// key is dropped and the date reported; without a key the time runs out.
TEST(DateTime, WaitEndsWithAKeyOrTheTime) {
    for (bool textForm : {false, true}) {
        test::Pc pc;
        pc.setDate(1995, 7, 5);
        pc.setPollStep(1);
        pc.queueKeys({{0x1E61, 18}});
        sim::RunResult r = pc.vok(textForm ? "HE \"Wait\" 14 /W5" : "H \"Wait\" 2 /W5");
        EXPECT_EQ(r.exitCode, textForm ? 1 : 5);
        EXPECT_EQ(pc.variable("VOK"), textForm ? " 7-05-1995" : "5");
        EXPECT_EQ(pc.standardOutput, textForm ? "Wait" : "Waita");
        EXPECT_GE(pc.ticks(), 18);
        EXPECT_LT(pc.ticks(), 30) << "the key ended the wait";
        EXPECT_EQ(pc.keysWaiting(), 0u);
    }
    test::Pc pc;
    pc.setPollStep(1);
    pc.vok("H 2 /W2");
    EXPECT_GE(pc.ticks(), 36) << "two seconds";
}

// The date is read before the time: a run across midnight sees the old date with the new
// time, and the next run the new date.
TEST(DateTime, DateMovesOnAtMidnight) {
    test::Pc pc;
    pc.setDate(1999, 12, 31);
    pc.setTime(23, 59, 59, 99);
    pc.setPollStep(20);  // the first poll passes midnight
    EXPECT_EQ(pc.vok("HE 126 /A").exitCode, 1);
    EXPECT_EQ(pc.variable("VOK"), "12-31-1999 00:00:01");
    EXPECT_EQ(pc.vok("HE 14 /A").exitCode, 1);
    EXPECT_EQ(pc.variable("VOK"), "01-01-2000");
}

}  // namespace
