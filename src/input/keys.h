// The key commands C, I and N.
#pragma once

#include <stdint.h>

namespace vok {

// C and CE: a key, the plain argument being the allowed keys.
uint8_t singleKeyInput();
// I and IE: a key already waiting (IE takes it).
uint8_t keyWaitingCommand();
// N and NE: Y, N, Escape or carriage return, within the seconds of the argument or /W.
uint8_t yesNoCommand();

}  // namespace vok
