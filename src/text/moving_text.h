// The moving text line.
#pragma once

#include <stdint.h>

namespace vok {

// T and TE: the first 4096 bytes of the quoted file move along row 24 in a 79-byte window,
// a step every 15 hundredths, until a key arrives; the key is then taken as C takes it (TE
// without the echo), and a refused key starts the text again.
uint8_t movingTextCommand();

}  // namespace vok
