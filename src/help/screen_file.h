// Reading a help screen from the program's own file, where the build put it behind the load
// image (help/screens.h gives the layout).
#pragma once

#include <stdint.h>

namespace vok::help {

struct ScreenReader {
    uint16_t handle;  // 0 when the screen is not there
    uint8_t at, count;
    uint8_t bytes[64];
};

// Opens the program file and finds the screen's record in it. Without the file, or when its
// end holds no such record, the reader gives no bytes.
void openScreen(ScreenReader& reader, uint8_t screen);
// The screen's next packed byte; 0 at its end, on a read error, or when it was not found.
uint8_t nextByte(ScreenReader& reader);
void closeScreen(ScreenReader& reader);

}  // namespace vok::help
