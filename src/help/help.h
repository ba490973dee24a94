// The help pager, and the echo, which shows it when there is nothing to echo.
#pragma once

#include <stdint.h>

namespace vok {

// Shown for a word without a command. Ends the run with exit code 0; no variable is written.
[[noreturn]] uint8_t helpPager();

// EC and a line without a command word: the quoted argument on standard output (/A through
// the BIOS) and a line break; without one the help pager, or with /S2 and more just the sound.
// Ends the run with exit code 0; no variable is written.
[[noreturn]] uint8_t echoCommand();

}  // namespace vok
