// S and SE: a line typed with a small editor, optionally against a pattern.
#pragma once

#include <stdint.h>

namespace vok {

// The character as a pattern character admits it at its position (perhaps in upper case, or a
// blank as FFh), or 0 when refused. c is 20h to 7Fh.
uint8_t patternAccepts(uint8_t c, uint8_t patternCharacter);

// The text becomes the result; the exit code is its length after the trims, or the code of a
// special answer.
uint8_t stringInputCommand();

}  // namespace vok
