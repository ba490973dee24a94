/*
 * Answers for printer 0 alone from a settable status byte, and counts the port initialisations.
 */
#include "platform/sim/printer.h"

namespace sim {

void Printer::interrupt(uint8_t number, platform::Registers& regs, void*) {
    if (regs.dx != 0 || (regs.ah() != 0x01 && regs.ah() != 0x02)) notImplemented(number, regs);
    if (regs.ah() == 0x01) ++initialisations;
    setHigh(regs.ax, status);
}

}  // namespace sim
