#pragma once

#include <stdint.h>

namespace vok {

// R and RE: one 16-bit operation on the plain argument and /W, chosen by the first character
// of the quoted argument.
uint8_t arithmeticCommand();

}  // namespace vok
