// The keyboard buffer and lock commands: keys put into the BIOS buffer, the lock states set.
#pragma once

#include <stdint.h>

namespace vok {

// The BIOS key word a number of the command line stands for: 1-255 a character, 256-32767 an
// extended key (N - 255, bytes swapped), from 32768 the word itself; 0 stores nothing.
uint16_t keyWordOf(uint16_t number);

// U: the quoted characters, the plain number and the /W number stored as keys; the exit code
// is the count stored. UE: the lock bits of /W set, the previous ones reported.
uint8_t keyboardBufferCommand();

}  // namespace vok
