// The file commands.
#pragma once

#include <stdint.h>

namespace vok {

// F and FE: a file's size (kilobytes + 1, /A bytes, /X hexadecimal) or its date (/E, /C the
// packed date).
uint8_t fileCommand();
// FP: the full path of a name, the exit code its directory level.
uint8_t fullPathCommand();

}  // namespace vok
