// H and HE: the fields of the code, the country's layout, /S, /C and the country call.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vok_run.h"

namespace {

// Sunday 7 May 1995, 10:05:03.42, in the USA unless a case says otherwise.
struct Clock {
    uint16_t year = 1995;
    uint8_t month = 5, day = 7;
    uint8_t hour = 10, minute = 5, second = 3, hundredths = 42;
};

struct Case {
    const char* arguments;
    std::optional<std::string> value;
    uint8_t exitCode;
    sim::Country country = {};
    Clock clock = {};
};

constexpr sim::Country dayMonthYear{1, 1, '-', ':'};
constexpr sim::Country yearMonthDay{1, 2, '-', ':'};

void expectCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        test::Pc pc;
        pc.setDate(c.clock.year, c.clock.month, c.clock.day);
        pc.setTime(c.clock.hour, c.clock.minute, c.clock.second, c.clock.hundredths);
        pc.setCountry(c.country);
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_TRUE(r.terminated) << c.arguments;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), c.value) << c.arguments;
        EXPECT_EQ(pc.standardOutput + pc.standardError, "") << c.arguments;
    }
}

TEST(DateTime, NumberForm) {
    expectCases({
        {"H", "0", 0},
        {"H 2", "7", 7},
        {"H 4", "5", 5},
        {"H 8", "1995", 95},
        {"H 8", "2024", 124, {}, {2024, 5, 7}},
        {"H 512", "95", 95},
        {"H 16", "10", 10},
        {"H 32", "5", 5},
        {"H 64", "3", 3},
        {"H 256", "42", 42},
        {"H 6", "5", 5},
        {"H 6", "7", 7, dayMonthYear},
        {"H 14", "1995", 95, yearMonthDay},
        {"H 136", "1995", 1},
        {"H 136", "1995", 1, yearMonthDay},
        {"H 132", "5", 1},
        {"H 144", "10", 0},
        {"H 128", std::nullopt, 0},
        {"H 520", "95", 95},
        {"H 14", "5", 5},
        {"H 14 /C", "7847", 7},
        {"HE 14 /C", "7847", 7},
        {"H /C /H", "1EA7", 7},
        {"H 15", "0", 0},         // the day of the week comes first
        {"H 112 /S4", "10", 10},  // /S changes the separators and order, not the field
        {"H 6 /S1", "7", 7},
        {"H 8 /H", "7CB", 95},
        {"H 1", "3", 3, {}, {2003, 1, 1}},  // a Wednesday
        {"H 96", "5", 5, {}, {1995, 5, 7, 0, 5, 3, 0}},
        {"H 2", "7", 7, {0, 0, 0, 0, 2}},  // the country call is not needed for the number
    });
}

TEST(DateTime, TextForm) {
    const sim::Country dots{1, 1, '.', '.'};
    expectCases({
        {"HE 14", " 5-07-1995", 1},
        {"HE 14 /A", "05-07-1995", 1},
        {"HE 14 /A5", " 5-07-1995", 1},
        {"HE 14 /T", "5-07-1995", 1},
        {"HE \"Today is \" 14", "Today is 05-07-1995", 1},
        {"HE 15", " 3-06-07-1995", 1, {}, {1995, 6, 7}},  // a Wednesday
        {"HE 526", " 5-07-95", 1},
        {"HE 126", " 5-07-1995 10:05:03", 1},
        {"HE 112", " 9:05:03", 1, {}, {1995, 5, 7, 9, 5, 3}},
        {"HE 126", " 1-02-2003  9:05:03", 1, {}, {2003, 1, 2, 9, 5, 3}},
        {"HE 14", " 7-05-1995", 1, dayMonthYear},
        {"HE 14", "1995-05-07", 1, yearMonthDay},
        {"HE 14 /S2", "1995-05-07", 1},
        {"HE 14 /S4", "05071995", 1},
        {"HE 126 /S6", "19950507 100503", 1},
        {"HE 14 /S7", "07051995", 1, dayMonthYear},
        {"HE 14 /S3", " 7-05-1995", 1, dayMonthYear},
        {"HE 14 /H", " A-07-7CB", 1, {}, {1995, 10, 7}},
        {"HE 126", " 7.05.1995 10.05.03", 1, dots},
        {"HE 14", " 5-07-1995", 102, {358, 0, '-', ':'}},
        {"HE 0", " 0", 0},
        {"HE 1", " 0", 1},
        {"HE 256", std::nullopt, 1},
        {"HE 128", std::nullopt, 1},
        {"HE \"At\" 16", "At10", 1},
        {"HE \"At \" 48", "At 10:05", 1},
        {"HE \"Day\" 0", "Day 0", 0},
        {"HE 14 /U",
         "\xFF"
         "5-07-1995",
         1},
    });
}

// A failing call leaves "-", ":" and month-day-year, and gives DOS's error code.
TEST(DateTime, CountryCallFails) {
    expectCases({
        {"HE 126", " 5-07-1995 10:05:03", 2, {1, 1, '.', '.', 2}},
        {"HE 0", " 0", 0, {1, 1, '.', '.', 2}},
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
        {"HE \"Wait\" 14 /X /W1005", " 5-07-1995", 1},
        {"HE \"Wait\" 14", "Wait05-07-1995", 1},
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
