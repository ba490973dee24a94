// Reading a help screen from the program's own file, where the build put it behind the load
// image (help/screens.h gives the layout).
#pragma once

#include <stdint.h>

namespace vok::help {

struct ScreenReader {
    uint16_t handle;  // the program file; 0 when the screen is not there
    uint8_t at, count;
    uint8_t bytes[64];
};

// The program file, opened once for all screens; 0 when it cannot be found.
uint16_t openProgramFile();
void closeProgramFile(uint16_t file);
// Finds the screen's record in the program file. Without the file (0), or when its end holds
// no such record, the reader gives no bytes.
void openScreen(ScreenReader& reader, uint16_t file, uint8_t screen);
// The screen's next packed byte; 0 at its end, on a read error, or when it was not found.
uint8_t nextByte(ScreenReader& reader);

}  // namespace vok::help
