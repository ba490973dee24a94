#pragma once

#include <stdint.h>

namespace vok {

// BR: the Ctrl-Break checking flag, read, or set and reported as set.
uint8_t breakFlagCommand();
// B and BE: the font of /W, the screen cleared in the new attribute; the old attribute, or the
// rows under /X.
uint8_t blankScreen();
// V and VE: the video mode or the border colour, set from the argument's first two characters.
uint8_t videoCommand();

}  // namespace vok
