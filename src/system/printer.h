// The printer test.
#pragma once

#include <stdint.h>

namespace vok {

// P and PE: the first printer's readiness (PE initialises the port first and sets the Print
// Screen key by it), or its status AND a test value.
uint8_t printerCommand();

}  // namespace vok
