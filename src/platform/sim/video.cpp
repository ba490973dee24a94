// BIOS video of a VGA in 80-column text modes: mode set and query, cursor, teletype with wrap
// and scroll, character writes and window scrolling on the text screen, page 0 only; the
// border colour; the ROM fonts, whose height sets the number of rows (400 scan lines).
#include "platform/sim/video.h"

#include <algorithm>

namespace sim {

using platform::pair;
using platform::Registers;

// Starts in mode 3 with the cursor at the top left, the BIOS data area filled in, and every row of
// video memory, not just the visible ones, blank in attribute 07h.
Video::Video(Memory& memory) : memory_(memory) {
    memory_.at(biosData, bda::mode) = 3;
    memory_.setWord(biosData, bda::columns, screenColumns);
    memory_.setWord(biosData, bda::pageBytes, 0x1000);
    memory_.setWord(biosData, bda::cursorType, 0x0607);
    memory_.at(biosData, bda::page) = 0;
    memory_.setWord(biosData, bda::crtPort, 0x03D4);
    memory_.at(biosData, bda::rows) = screenRows - 1;
    setFont(16);
    for (int row = 0; row < videoMemoryRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            character(row, column) = ' ';
            attribute(row, column) = 0x07;
        }
    }
}

// The rows byte holds the number of the last row, one less than the count: 400 / 16 gives 25 rows
// and stores 24, 400 / 14 gives 28 and stores 27, 400 / 8 gives 50 and stores 49. Screen contents
// and cursor stay as they are.
void Video::setFont(uint8_t height) {
    memory_.setWord(biosData, bda::characterHeight, height);
    memory_.at(biosData, bda::rows) = static_cast<uint8_t>(scanLines / height - 1);
}

// Mode 83h and the like keep the screen; 0Fh reports bit 7 back from 40:87h.
void Video::setMode(uint8_t mode) {
    memory_.at(biosData, bda::mode) = mode & 0x7F;
    uint8_t& control = memory_.at(biosData, bda::videoControl);
    control = static_cast<uint8_t>((control & 0x7F) | (mode & 0x80));
    setFont(16);
    setCursor(0, 0);
    // Zero lines blanks the whole window, which scrollUp clips to the row count that setFont has
    // just set, so the font must come first.
    if ((mode & 0x80) == 0) scrollUp(0, 0, videoMemoryRows - 1, screenColumns - 1, 0, 0x07);
}

void Video::setCursor(int row, int column) {
    memory_.at(biosData, bda::cursor) = static_cast<uint8_t>(column);
    memory_.at(biosData, bda::cursor + 1) = static_cast<uint8_t>(row);
}

// The byte lies in memory that programs can write, so the clamp keeps row loops and cell accesses
// inside video memory whatever it holds.
int Video::screenRowCount() const {
    return std::clamp(memory_.get(biosData, bda::rows) + 1, 1, videoMemoryRows);
}

// The window's edges are inclusive. Scrolling rows 0 to 24 by 1 copies rows 1 to 24 up and blanks
// row 24 with fillAttribute; a count of 0 or above the height blanks the whole window.
void Video::scrollUp(int top, int left, int bottom, int right, int lines, uint8_t fillAttribute) {
    bottom = std::min(bottom, screenRowCount() - 1);
    right = std::min(right, screenColumns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    // Top to bottom, because each row is copied from one further down that must not have been
    // overwritten yet.
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (row + lines <= bottom) {
                character(row, column) = character(row + lines, column);
                attribute(row, column) = attribute(row + lines, column);
            } else {
                character(row, column) = ' ';
                attribute(row, column) = fillAttribute;
            }
        }
    }
}

// Writes the character but leaves the cell's attribute, so text takes the colours already on the
// screen.
void Video::teletype(uint8_t c) {
    int row = cursorRow(), column = cursorColumn();
    switch (c) {
        case 0x07: return;
        case 0x08:
            // Backspace stops at column 0 and erases nothing.
            if (column > 0) --column;
            break;
        case 0x0D: column = 0; break;
        case 0x0A: ++row; break;
        default:
            character(row, column) = c;
            if (++column >= screenColumns) {
                column = 0;
                ++row;
            }
    }
    int rows = screenRowCount();
    if (row >= rows) {
        row = rows - 1;
        // The new bottom line takes the attribute found at the cursor's column in the last row. It
        // is passed by value, so the scroll can't change it on the way.
        scrollUp(0, 0, rows - 1, screenColumns - 1, 1, attribute(row, column));
    }
    setCursor(row, column);
}

void Video::interrupt(uint8_t number, Registers& regs, void*) {
    uint8_t function = regs.ah();
    bool pageArgument = function == 0x02 || function == 0x03 || function == 0x08 || function == 0x09 ||
                        function == 0x0A || function == 0x0E;
    // Only page 0 exists here, so these functions refuse any other page in BH.
    if (pageArgument && regs.bh() != 0) notImplemented(number, regs);
    switch (function) {
        case 0x00: setMode(regs.al()); break;
        case 0x01: memory_.setWord(biosData, bda::cursorType, regs.cx); break;
        case 0x02: setCursor(regs.dh(), regs.dl()); break;
        case 0x03:
            // Row in DH, column in DL, the same layout function 02h takes.
            regs.dx = pair(static_cast<uint8_t>(cursorRow()), static_cast<uint8_t>(cursorColumn()));
            regs.cx = memory_.word(biosData, bda::cursorType);
            break;
        case 0x06: scrollUp(regs.ch(), regs.cl(), regs.dh(), regs.dl(), regs.al(), regs.bh()); break;
        case 0x08:
            regs.ax = pair(attribute(cursorRow(), cursorColumn()), character(cursorRow(), cursorColumn()));
            break;
        case 0x09:
        case 0x0A: {
            // Counting cells in one line lets a run go on into the next row: 4 characters from row
            // 2, column 78 fill cells 238 to 241, ending at row 3, column 1. The run stops at the
            // end of the screen, and the cursor doesn't move.
            int cell = cursorRow() * screenColumns + cursorColumn();
            int end = std::min(cell + regs.cx, screenRowCount() * screenColumns);
            for (; cell < end; ++cell) {
                character(cell / screenColumns, cell % screenColumns) = regs.al();
                // Function 0Ah keeps the colours that are there.
                if (function == 0x09) attribute(cell / screenColumns, cell % screenColumns) = regs.bl();
            }
            break;
        }
        case 0x0E: teletype(regs.al()); break;
        case 0x0F:
            // Columns in AH, mode in AL: after mode 83h was set, 03h and the kept bit 7 join to
            // 83h again.
            regs.ax = pair(memory_.get(biosData, bda::columns),
                           memory_.get(biosData, bda::mode) | (memory_.get(biosData, bda::videoControl) & 0x80));
            setHigh(regs.bx, memory_.get(biosData, bda::page));
            break;
        case 0x10:
            if (regs.al() == 0x01) border_ = regs.bh();
            else if (regs.al() == 0x08) setHigh(regs.bx, border_);
            else notImplemented(number, regs);
            break;
        case 0x11:
            if (regs.bl() != 0) notImplemented(number, regs);
            if (regs.al() == 0x11) setFont(14);
            else if (regs.al() == 0x12) setFont(8);
            else notImplemented(number, regs);
            break;
        default: notImplemented(number, regs);
    }
}

}  // namespace sim
