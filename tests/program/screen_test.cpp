// The screen and break commands B, BE, BR, V and VE on the simulated VGA.
#include <gtest/gtest.h>

#include "vok_run.h"

namespace {

using test::Pc;

using test::runOn;

// Every cell of the rows on screen carries the attribute and a blank.
void expectCleared(Pc& pc, uint8_t attribute, int rows) {
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(pc.screenCharacter(row, column), ' ') << row << "," << column;
            ASSERT_EQ(pc.screenAttribute(row, column), attribute) << row << "," << column;
        }
}

// A screen with text in 07h and the cursor on a cell of the old attribute.
void prepare(Pc& pc, uint8_t oldAttribute) {
    for (int row = 0; row < 50; ++row)
        pc.setScreenCell(row, 3, 'x', 0x07);
    pc.setScreenCell(10, 20, 'y', oldAttribute);
    pc.setCursor(10, 20);
}

TEST(BlankScreen, AttributeRulesAndReportedNumber) {
    struct Case {
        const char* arguments;
        uint8_t oldAttribute, newAttribute, exitCode;
        const char* value;
    };
    const Case cases[] = {
        {"B", 0x07, 0x07, 7, "7"},        {"B 31", 0x07, 0x1F, 7, "7"},
        {"B $1F", 0x07, 0x1F, 7, "7"},    {"B #A", 0x07, 0x41, 7, "7"},
        {"B 287", 0x07, 0x1F, 7, "7"},  // low 8 bits
        {"BE 1F", 0x07, 0x1F, 7, "7"},    {"BE $1F", 0x07, 0x1F, 7, "7"},
        {"BE #A", 0x07, 0x00, 7, "7"},    {"BE", 0x1F, 0x1F, 31, "1F"},
        {"BE /H", 0x1F, 0x1F, 31, "1F"},  {"B /H", 0x1F, 0x1F, 31, "1F"},
        {"B /A", 0x1E, 0x61, 30, "30"},   {"B /A0", 0x9E, 0x61, 158, "158"},
        {"B 5 /A31", 0x07, 0x1F, 7, "7"}, {"B 31 /X", 0x07, 0x1F, 25, "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Pc pc;
        prepare(pc, c.oldAttribute);
        runOn(pc, {.arguments = c.arguments, .exitCode = c.exitCode, .value = c.value});
        expectCleared(pc, c.newAttribute, 25);
        EXPECT_EQ(pc.screenCharacter(25, 3), 'x');  // below the screen: untouched
        EXPECT_EQ(pc.cursorRow(), 0);
        EXPECT_EQ(pc.cursorColumn(), 0);
    }
}

TEST(BlankScreen, FontAndRows) {
    struct Case {
        const char* arguments;
        int rows;  // after the run
        uint8_t exitCode;
        const char* value;
    };
    const Case cases[] = {
        {"B /W43", 50, 7, "7"},  // 8x8 font
        {"B /W26 /X", 50, 50, "50"}, {"BE /W50 /X", 50, 50, "32"},
        {"B /W25 /X", 28, 28, "28"},                                  // 8x14 font: 28 rows on 400 scan lines
        {"B /W1 /X", 28, 28, "28"},  {"B /W40000 /X", 28, 28, "28"},  // signed: 40000 counts as at most 25
        {"B /X", 25, 25, "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Pc pc;
        prepare(pc, 0x07);
        runOn(pc, {.arguments = c.arguments, .exitCode = c.exitCode, .value = c.value});
        EXPECT_EQ(pc.screenRowCount(), c.rows);
        expectCleared(pc, 0x07, c.rows);
    }
    // A 50-line screen left by an earlier run is cleared whole.
    Pc pc;
    runOn(pc, {.arguments = "B /W43", .exitCode = 7, .value = "7"});
    prepare(pc, 0x07);
    runOn(pc, {.arguments = "B 31 /X", .exitCode = 50, .value = "50"});
    expectCleared(pc, 0x1F, 50);
}

TEST(BreakFlag, ReadOrSet) {
    struct Case {
        bool before;
        const char* arguments;
        bool after;
        uint8_t exitCode;
        const char* value;
    };
    const Case cases[] = {
        {false, "BR", false, 0, "0"},    {true, "BR", true, 1, "1"},    {false, "BR 1", true, 1, "1"},
        {true, "BR 0", false, 0, "0"},   {false, "BR 3", true, 3, "3"},  // DOS keeps bit 0
        {true, "BR 256", false, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Pc pc;
        pc.setBreakChecking(c.before);
        pc.setScreenCell(0, 0, 'x', 0x07);
        runOn(pc, {.arguments = c.arguments, .exitCode = c.exitCode, .value = c.value});
        EXPECT_EQ(pc.breakChecking(), c.after);
        EXPECT_EQ(pc.screenCharacter(0, 0), 'x');  // BR does not clear the screen
    }
}

TEST(VideoMode, OldModeReportedNewOneFromTwoCharacters) {
    struct Case {
        const char* arguments;
        uint8_t newMode;
    };
    const Case cases[] = {
        {"V", 3}, {"V 7", 7}, {"V 12", 12}, {"V 123", 12}, {"V 3x", 102}, {"V 03", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Pc pc;
        pc.setScreenCell(0, 0, 'x', 0x07);
        runOn(pc, {.arguments = c.arguments, .exitCode = 3, .value = "3"});
        EXPECT_EQ(pc.byteAt(0x40, 0x49), c.newMode);
        EXPECT_EQ(pc.screenCharacter(0, 0), c.newMode == 3 && std::string(c.arguments) == "V" ? 'x' : ' ');
    }
    // Mode 83h (13 x 10 + 1, from "=1"): the BIOS keeps the screen and reports bit 7 back.
    Pc pc;
    pc.setScreenCell(0, 0, 'x', 0x07);
    runOn(pc, {.arguments = "V =1", .exitCode = 3, .value = "3"});
    EXPECT_EQ(pc.screenCharacter(0, 0), 'x');
    runOn(pc, {.arguments = "V /H", .exitCode = 131, .value = "83"});
    runOn(pc, {.arguments = "V", .exitCode = 131, .value = "131"});
}

TEST(VideoMode, BorderColour) {
    Pc pc;
    pc.setBorder(5);
    pc.setScreenCell(0, 0, 'x', 0x07);
    runOn(pc, {.arguments = "VE", .exitCode = 5, .value = "5"});
    EXPECT_EQ(pc.border(), 5);
    runOn(pc, {.arguments = "VE 4", .exitCode = 5, .value = "5"});
    EXPECT_EQ(pc.border(), 4);
    runOn(pc, {.arguments = "VE 14 /H", .exitCode = 4, .value = "4"});
    EXPECT_EQ(pc.border(), 14);
    EXPECT_EQ(pc.screenCharacter(0, 0), 'x');
    EXPECT_EQ(pc.byteAt(0x40, 0x49), 3);
}

}  // namespace
