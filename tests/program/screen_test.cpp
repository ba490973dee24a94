// The screen and break commands B, BE, BR, V and VE on the simulated VGA.
#include <gtest/gtest.h>

#include <string>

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
    // The screen is cleared in the new attribute down to row 24, and the cursor goes home.
    auto blank = [](const char* arguments, uint8_t oldAttribute, uint8_t newAttribute, uint8_t exitCode,
                    const char* value) {
        return test::RunCase{.arguments = arguments,
                             .setUp = [oldAttribute](Pc& pc) { prepare(pc, oldAttribute); },
                             .exitCode = exitCode,
                             .value = value,
                             .check =
                                 [newAttribute](Pc& pc, const sim::RunResult&) {
                                     expectCleared(pc, newAttribute, 25);
                                     EXPECT_EQ(pc.screenCharacter(25, 3),
                                               'x');  // below the screen: untouched
                                     EXPECT_EQ(pc.cursorRow(), 0);
                                     EXPECT_EQ(pc.cursorColumn(), 0);
                                 }};
    };
    test::expectRuns({
        blank("B", 0x07, 0x07, 7, "7"),
        blank("B 31", 0x07, 0x1F, 7, "7"),
        blank("B $1F", 0x07, 0x1F, 7, "7"),
        blank("B #A", 0x07, 0x41, 7, "7"),
        blank("B 287", 0x07, 0x1F, 7, "7"),  // low 8 bits
        blank("BE 1F", 0x07, 0x1F, 7, "7"),
        blank("BE $1F", 0x07, 0x1F, 7, "7"),
        blank("BE #A", 0x07, 0x00, 7, "7"),
        blank("BE", 0x1F, 0x1F, 31, "1F"),
        blank("BE /H", 0x1F, 0x1F, 31, "1F"),
        blank("B /H", 0x1F, 0x1F, 31, "1F"),
        blank("B /A", 0x1E, 0x61, 30, "30"),
        blank("B /A0", 0x9E, 0x61, 158, "158"),
        blank("B 5 /A31", 0x07, 0x1F, 7, "7"),
        blank("B 31 /X", 0x07, 0x1F, 25, "25"),
    });
}

TEST(BlankScreen, FontAndRows) {
    // The rows after the run, all of them cleared.
    auto font = [](const char* arguments, int rows, uint8_t exitCode, const char* value) {
        return test::RunCase{.arguments = arguments,
                             .setUp = [](Pc& pc) { prepare(pc, 0x07); },
                             .exitCode = exitCode,
                             .value = value,
                             .check =
                                 [rows](Pc& pc, const sim::RunResult&) {
                                     EXPECT_EQ(pc.screenRowCount(), rows);
                                     expectCleared(pc, 0x07, rows);
                                 }};
    };
    test::expectRuns({
        font("B /W43", 50, 7, "7"),  // 8x8 font
        font("B /W26 /X", 50, 50, "50"),
        font("BE /W50 /X", 50, 50, "32"),
        font("B /W25 /X", 28, 28, "28"),  // 8x14 font: 28 rows on 400 scan lines
        font("B /W1 /X", 28, 28, "28"),
        font("B /W40000 /X", 28, 28, "28"),  // signed: 40000 counts as at most 25
        font("B /X", 25, 25, "25"),
    });
    // A 50-line screen left by an earlier run is cleared whole.
    Pc pc;
    runOn(pc, {.arguments = "B /W43", .exitCode = 7, .value = "7"});
    prepare(pc, 0x07);
    runOn(pc,
          {.arguments = "B 31 /X", .exitCode = 50, .value = "50", .check = [](Pc& pc, const sim::RunResult&) {
               expectCleared(pc, 0x1F, 50);
           }});
}

TEST(BreakFlag, ReadOrSet) {
    // DOS's Ctrl-Break checking before and after; BR does not clear the screen.
    auto flag = [](bool before, const char* arguments, bool after, uint8_t exitCode, const char* value) {
        return test::RunCase{.arguments = arguments,
                             .setUp =
                                 [before](Pc& pc) {
                                     pc.setBreakChecking(before);
                                     pc.setScreenCell(0, 0, 'x', 0x07);
                                 },
                             .exitCode = exitCode,
                             .value = value,
                             .check =
                                 [after](Pc& pc, const sim::RunResult&) {
                                     EXPECT_EQ(pc.breakChecking(), after);
                                     EXPECT_EQ(pc.screenCharacter(0, 0), 'x');
                                 }};
    };
    test::expectRuns({
        flag(false, "BR", false, 0, "0"),
        flag(true, "BR", true, 1, "1"),
        flag(false, "BR 1", true, 1, "1"),
        flag(true, "BR 0", false, 0, "0"),
        flag(false, "BR 3", true, 3, "3"),  // DOS keeps bit 0
        flag(true, "BR 256", false, 0, "0"),
    });
}

TEST(VideoMode, OldModeReportedNewOneFromTwoCharacters) {
    // Mode 3 is reported; a mode set clears the screen, V alone leaves it.
    auto mode = [](const char* arguments, uint8_t newMode) {
        return test::RunCase{.arguments = arguments,
                             .setUp = [](Pc& pc) { pc.setScreenCell(0, 0, 'x', 0x07); },
                             .exitCode = 3,
                             .value = "3",
                             .check =
                                 [=](Pc& pc, const sim::RunResult&) {
                                     EXPECT_EQ(pc.byteAt(0x40, 0x49), newMode);
                                     EXPECT_EQ(pc.screenCharacter(0, 0),
                                               newMode == 3 && std::string(arguments) == "V" ? 'x' : ' ');
                                 }};
    };
    test::expectRuns({mode("V", 3), mode("V 7", 7), mode("V 12", 12), mode("V 123", 12), mode("V 3x", 102),
                      mode("V 03", 3)});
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
