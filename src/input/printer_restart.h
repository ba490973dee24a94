// The printer test and the restart.
#pragma once

#include <stdint.h>

namespace vok {

// P and PE: the first printer's readiness (PE initialises the port first and sets the Print
// Screen key by it), or its status AND a test value.
uint8_t printerCommand();

// W and WE: with an argument and no prompt, whether the last start was warm; otherwise, after
// the prompt and key if one was given, a warm (W) or cold (WE) restart.
uint8_t restartCommand();

}  // namespace vok
