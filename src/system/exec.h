// Running another program, and where this one was loaded from.
#pragma once

#include <stdint.h>

namespace vok {

// X: the program of the quoted argument runs as a child with the plain argument as its tail;
// its return code, 21-23 for an abnormal end, or DOS's error code. XE: this program's path,
// the exit code its first character.
uint8_t execCommand();

}  // namespace vok
