#pragma once

#include <stdint.h>

namespace vok {

// BR: the Ctrl-Break checking flag, read, or set and reported as set.
uint8_t breakFlagCommand();
// B and BE: the font of /W, the rows of 40:84h into extraRows, the screen cleared in the new
// attribute (kept in attributeValue); the old attribute, or the rows under /X.
uint8_t blankScreen();
// Blanks the window from the top left cell (row << 8 | column) to column 79 of the last row
// (24 + extraRows) in the attribute.
void blankWindow(uint16_t topLeft, uint8_t attribute);
// V and VE: the video mode or the border colour, set from the argument's first two characters.
uint8_t videoCommand();

}  // namespace vok
