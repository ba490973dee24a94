/*
 * Runs an interrupt on one shared register record, so a returned result holds only until the next
 * call.
 */
#include "system/calls.h"

namespace vok {

namespace {
platform::Registers registers;
}

const platform::Registers& systemCall(uint8_t number, uint16_t ax, uint16_t dx, uint16_t bx) {
    registers = platform::Registers{};
    registers.ax = ax;
    registers.dx = dx;
    registers.bx = bx;
    platform::interrupt(number, registers);
    return registers;
}

}  // namespace vok
