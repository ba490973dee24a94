/*
 * Drives the text screen through the BIOS video interrupt. Clearing homes the cursor, then blanks
 * a window whose bottom row comes from the BIOS data area at each call, so it follows a font
 * change.
 */
#include "core/screen.h"

#include "core/dos.h"
#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint8_t video = 0x10;
constexpr uint8_t normalRows = 25;

}  // namespace

uint8_t attributeUnderCursor() { return systemCall(video, 0x0800).ah(); }

uint8_t screenRows() {
    uint8_t lastRow = platform::peekByte(platform::bios::dataSegment, platform::bios::lastRow);
    // The byte counts rows from 0: 49 gives 50 rows, while 0 gives 25.
    return lastRow >= normalRows ? static_cast<uint8_t>(lastRow + 1) : normalRows;
}

void blankWindow(uint16_t topLeft, uint8_t attribute) {
    platform::Registers& regs = clearedRegisters();
    // AL 0 blanks the window instead of scrolling it.
    regs.ax = 0x0600;
    regs.bx = platform::pair(attribute, 0);
    regs.cx = topLeft;
    regs.dx = platform::pair(static_cast<uint8_t>(screenRows() - 1), 79);
    callWithRegisters(video);
}

uint8_t loadFont(uint16_t font) {
    if (font != 0) systemCall(video, static_cast<int16_t>(font) <= 25 ? 0x1111 : 0x1112);
    return attributeUnderCursor();
}

void clearScreen(uint8_t attribute) {
    systemCall(video, 0x0200);
    blankWindow(0, attribute);
}

}  // namespace vok
