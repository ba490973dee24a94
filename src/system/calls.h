// The interrupt call of the system commands: most pass no more than AX, DX and BX, with every
// other register 0. One shared record and one routine keep each call site small.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace vok {

// Calls the interrupt with these registers, the others 0, and gives the record it returned.
const platform::Registers& systemCall(uint8_t number, uint16_t ax, uint16_t dx = 0, uint16_t bx = 0);

}  // namespace vok
