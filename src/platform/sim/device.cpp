// The shared part of the devices: what a device does with a call it does not model.
#include "platform/sim/device.h"

#include "platform/sim/machine.h"

namespace sim {

void Device::interrupt(uint8_t number, platform::Registers& regs, void*) { notImplemented(number, regs); }

uint8_t Device::portIn(uint16_t) { return 0xFF; }

void Device::portOut(uint16_t, uint8_t) {}

std::string hex(unsigned value, int digits) {
    static const char digitChars[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<size_t>(i)] = digitChars[value & 0xF];
    }
    return text;
}

void notImplemented(uint8_t number, const platform::Registers& regs) {
    throw NotImplemented(
        number, regs.ax,
        "simulated PC: INT " + hex(number, 2) + "h AX=" + hex(regs.ax, 4) + "h is not implemented");
}

}  // namespace sim
