#pragma once

#include <stdint.h>

namespace vok {

// Z: the quoted string, or with "&NAME" a variable's value, cut by the skip count, /X and /W.
// ZE: a line read from standard input, cut the same way.
uint8_t stringCommand();

// #: the position of the argument in the quoted string (/W start offset, /X backwards).
// #E: the text between the start offset and the match, or behind the match's first character.
uint8_t inStringCommand();

}  // namespace vok
