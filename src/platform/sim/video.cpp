// BIOS video in text mode 3: cursor, teletype with wrap and scroll, character writes and
// window scrolling on the text screen, page 0 only.
#include "platform/sim/video.h"

#include <algorithm>

namespace sim {

using platform::pair;
using platform::Registers;

Video::Video(Memory& memory) : memory_(memory) {
    memory_.at(biosData, bda::mode) = 3;
    memory_.setWord(biosData, bda::columns, screenColumns);
    memory_.setWord(biosData, bda::pageBytes, 0x1000);
    memory_.setWord(biosData, bda::cursorType, 0x0607);
    memory_.at(biosData, bda::page) = 0;
    memory_.setWord(biosData, bda::crtPort, 0x03D4);
    memory_.at(biosData, bda::rows) = screenRows - 1;
    memory_.setWord(biosData, bda::characterHeight, 16);
    for (int row = 0; row < videoMemoryRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            character(row, column) = ' ';
            attribute(row, column) = 0x07;
        }
    }
}

void Video::setCursor(int row, int column) {
    memory_.at(biosData, bda::cursor) = static_cast<uint8_t>(column);
    memory_.at(biosData, bda::cursor + 1) = static_cast<uint8_t>(row);
}

int Video::screenRowCount() const {
    return std::clamp(memory_.get(biosData, bda::rows) + 1, 1, videoMemoryRows);
}

void Video::scrollUp(int top, int left, int bottom, int right, int lines, uint8_t fillAttribute) {
    bottom = std::min(bottom, screenRowCount() - 1);
    right = std::min(right, screenColumns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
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

void Video::teletype(uint8_t c) {
    int row = cursorRow(), column = cursorColumn();
    switch (c) {
        case 0x07: return;
        case 0x08:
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
        scrollUp(0, 0, rows - 1, screenColumns - 1, 1, attribute(row, column));
    }
    setCursor(row, column);
}

void Video::interrupt(uint8_t number, Registers& regs, void*) {
    uint8_t function = regs.ah();
    bool pageArgument = function == 0x02 || function == 0x03 || function == 0x08 || function == 0x09 ||
                        function == 0x0A || function == 0x0E;
    if (pageArgument && regs.bh() != 0) notImplemented(number, regs);
    switch (function) {
        case 0x01: memory_.setWord(biosData, bda::cursorType, regs.cx); break;
        case 0x02: setCursor(regs.dh(), regs.dl()); break;
        case 0x03:
            regs.dx = pair(static_cast<uint8_t>(cursorRow()), static_cast<uint8_t>(cursorColumn()));
            regs.cx = memory_.word(biosData, bda::cursorType);
            break;
        case 0x06: scrollUp(regs.ch(), regs.cl(), regs.dh(), regs.dl(), regs.al(), regs.bh()); break;
        case 0x08:
            regs.ax = pair(attribute(cursorRow(), cursorColumn()), character(cursorRow(), cursorColumn()));
            break;
        case 0x09:
        case 0x0A: {
            int cell = cursorRow() * screenColumns + cursorColumn();
            int end = std::min(cell + regs.cx, screenRowCount() * screenColumns);
            for (; cell < end; ++cell) {
                character(cell / screenColumns, cell % screenColumns) = regs.al();
                if (function == 0x09) attribute(cell / screenColumns, cell % screenColumns) = regs.bl();
            }
            break;
        }
        case 0x0E: teletype(regs.al()); break;
        case 0x0F:
            regs.ax = pair(memory_.get(biosData, bda::columns), memory_.get(biosData, bda::mode));
            setHigh(regs.bx, memory_.get(biosData, bda::page));
            break;
        default: notImplemented(number, regs);
    }
}

}  // namespace sim
