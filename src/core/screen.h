// The text screen as B and the help pager clear it.
#pragma once

#include <stdint.h>

namespace vok {

// INT 10h 08h: the attribute of the cell under the cursor.
uint8_t attributeUnderCursor();
// Foreground and background exchanged, without blink and intensity (/A FFh).
constexpr uint8_t exchangedColours(uint8_t attribute) {
    return static_cast<uint8_t>(((attribute << 4) | (attribute >> 4)) & 0x77);
}
// 25, or the rows of the BIOS data area's last-row byte (40:84h) when it counts more.
uint8_t screenRows();
// Blanks the window from the top left cell (row << 8 | column) to column 79 of the last row
// in the attribute.
void blankWindow(uint16_t topLeft, uint8_t attribute);
// The font of /W first (1-25: 8x14, from 26 or below 1: 8x8; 0 none); gives the attribute
// under the cursor then.
uint8_t loadFont(uint16_t font);
// The cursor to the top left corner and the whole screen blanked in the attribute.
void clearScreen(uint8_t attribute);

}  // namespace vok
