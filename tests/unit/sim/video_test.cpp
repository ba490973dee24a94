// BIOS video: teletype, cursor, repeated writes and scrolling.
#include "sim_test.h"

#include <string>
#include <vector>

namespace {

using namespace sim_test;

void teletype(const char* text) {
    for (; *text != 0; ++text)
        call(0x10, static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(*text)));
}

void videoProgram() {
    call(0x10, 0x0200, 0, 0, 0x004E);  // row 0, column 78
    teletype("AB");                    // wraps to row 1
    teletype("xy\b\bZ\a");             // BS twice, BEL writes nothing
    Registers cursor = call(0x10, 0x0300);
    seen.push_back(cursor.dh());
    seen.push_back(cursor.dl());
    call(0x10, 0x0200, 0, 0, 0x1805);  // row 24: a line feed scrolls
    teletype("\n\rbottom");
    call(0x10, 0x0200, 0, 0, 0x1600);  // row 22, column 0
    call(0x10, 0x0800);
    call(0x10, 0x0F00);
}

TEST(Video, TeletypeCursorAndScrolling) {
    reset();
    sim::Machine machine;
    machine.setScreenCell(1, 0, ' ', 0x4E);  // teletype keeps a cell's attribute
    machine.setScreenCell(23, 0, 'q', 0x1F);
    machine.setScreenCell(24, 5, 'w', 0x2A);  // the new bottom line takes this attribute
    machine.run(videoProgram, "");
    // The line feed on row 24 moved everything up a row: "AB" at the end of row 0 is gone and
    // row 1 ("xy", backspaced twice and overwritten by "Z") is row 0.
    EXPECT_EQ(machine.screenRow(0), "Zy" + std::string(78, ' '));
    EXPECT_EQ(machine.screenAttribute(0, 0), 0x4E);
    EXPECT_EQ(machine.screenAttribute(0, 1), 0x07);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], 1) << "row after the wrap";
    EXPECT_EQ(seen[1], 1) << "column after 'Z'";
    EXPECT_EQ(machine.screenCharacter(22, 0), 'q');
    EXPECT_EQ(machine.screenCharacter(23, 5), 'w');
    EXPECT_EQ(machine.screenRow(24).substr(0, 7), "bottom ");
    EXPECT_EQ(machine.screenAttribute(24, 0), 0x2A) << "the blank line's attribute stays";
    EXPECT_EQ(machine.screenAttribute(24, 79), 0x2A);
    EXPECT_EQ(machine.screenRow(25), std::string(80, ' ')) << "below the screen: untouched";
    EXPECT_EQ(machine.cursorRow(), 22);
    EXPECT_EQ(machine.cursorColumn(), 0);
    EXPECT_EQ(machine.byteAt(0x40, 0x50), 0);
    EXPECT_EQ(machine.byteAt(0x40, 0x51), 22);
    const Registers& read = results[results.size() - 2];
    EXPECT_EQ(read.ax, 0x1F71) << "character and attribute at the cursor";
    const Registers& mode = results.back();
    EXPECT_EQ(mode.ax, 0x5003);
    EXPECT_EQ(mode.bh(), 0);
}

void writeRepeated() {
    call(0x10, 0x0200, 0, 0, 0x184E);  // row 24, column 78
    call(0x10, 0x0900 | 'Z', 0x002F, 5);
    Registers cursor = call(0x10, 0x0300);
    seen.push_back(cursor.dh());
    seen.push_back(cursor.dl());
    call(0x10, 0x0200, 0, 0, 0x0203);  // row 2, column 3
    call(0x10, 0x0900 | '*', 0x0031, 3);
    Registers regs;
    regs.ax = 0x0601;  // scroll rows 1-3, columns 2-4 up by one
    regs.bx = 0x7000;
    regs.cx = 0x0102;
    regs.dx = 0x0304;
    platform::interrupt(0x10, regs);
    regs.ax = 0x0600;  // blank rows 10-11 entirely
    regs.bx = 0x1E00;
    regs.cx = 0x0A00;
    regs.dx = 0x0B4F;
    platform::interrupt(0x10, regs);
}

TEST(Video, RepeatedWriteAndWindowScroll) {
    reset();
    sim::Machine machine;
    machine.setScreenCell(10, 40, 'k', 0x07);
    machine.run(writeRepeated, "");
    EXPECT_EQ(machine.screenRow(24).substr(78), "ZZ");
    EXPECT_EQ(machine.screenAttribute(24, 79), 0x2F);
    EXPECT_EQ(machine.screenRow(25).substr(0, 3), "   ") << "stops at the end of the screen";
    EXPECT_EQ(seen, (std::vector<uint8_t>{24, 78})) << "the cursor does not move";
    EXPECT_EQ(machine.screenRow(1).substr(0, 8), "   **   ");
    EXPECT_EQ(machine.screenAttribute(1, 3), 0x31);
    EXPECT_EQ(machine.screenRow(2).substr(0, 8), "     *  ") << "column 5 is outside the window";
    EXPECT_EQ(machine.screenAttribute(3, 3), 0x70);
    EXPECT_EQ(machine.screenAttribute(3, 5), 0x07);
    EXPECT_EQ(machine.screenCharacter(10, 40), ' ');
    EXPECT_EQ(machine.screenAttribute(11, 79), 0x1E);
    EXPECT_EQ(machine.screenAttribute(12, 0), 0x07);
}

}  // namespace
