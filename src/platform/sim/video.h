// BIOS video: the 80-column text screen in video memory at B800h, the cursor in the BIOS data
// area, and INT 10h.
#pragma once

#include "platform/sim/device.h"
#include "platform/sim/machine.h"
#include "platform/sim/memory.h"

namespace sim {

// The screen, cursor and mode live in the simulated memory, not in members, so direct writes to
// video memory or the BIOS data area and INT 10h calls act on the same state.
class Video : public Device {
public:
    explicit Video(Memory& memory);

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    // A reference into video memory, for reading and writing; row and column are not checked, so
    // callers keep them in range.
    uint8_t& character(int row, int column) { return memory_.at(videoSegment, cellOffset(row, column)); }
    uint8_t& attribute(int row, int column) {
        return memory_.at(videoSegment, static_cast<uint16_t>(cellOffset(row, column) + 1));
    }
    int cursorRow() const { return memory_.get(biosData, bda::cursor + 1); }
    int cursorColumn() const { return memory_.get(biosData, bda::cursor); }
    void setCursor(int row, int column);
    uint8_t border() const { return border_; }
    void setBorder(uint8_t colour) { border_ = colour; }

private:
    // Two bytes a cell, character first: row 1, column 2 is cell 82, at offset 164 with its
    // attribute at 165.
    static uint16_t cellOffset(int row, int column) {
        return static_cast<uint16_t>((row * screenColumns + column) * 2);
    }
    int screenRowCount() const;
    void scrollUp(int top, int left, int bottom, int right, int lines, uint8_t fillAttribute);
    void teletype(uint8_t c);
    void setFont(uint8_t height);
    void setMode(uint8_t mode);

    static constexpr int scanLines = 400;
    Memory& memory_;
    uint8_t border_ = 0;
};

}  // namespace sim
