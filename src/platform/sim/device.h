// What every device of the simulated PC shares: the interface through which the machine hands
// it the interrupts and ports it owns, and the register helpers its services use.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/platform.h"

namespace sim {

class Device {
public:
    virtual ~Device() = default;
    // A software interrupt this device owns; buffer is the host buffer of interruptWithBuffer.
    virtual void interrupt(uint8_t number, platform::Registers& regs, void* buffer);
    virtual uint8_t portIn(uint16_t port);
    virtual void portOut(uint16_t port, uint8_t value);
};

// A call the simulated PC does not model.
[[noreturn]] void notImplemented(uint8_t number, const platform::Registers& regs);

std::string hex(unsigned value, int digits);

inline void setFlag(platform::Registers& regs, uint16_t flag, bool on) {
    regs.flags = static_cast<uint16_t>(on ? regs.flags | flag : regs.flags & ~flag);
}
inline void setLow(uint16_t& reg, uint8_t value) { reg = static_cast<uint16_t>((reg & 0xFF00) | value); }
inline void setHigh(uint16_t& reg, uint8_t value) {
    reg = static_cast<uint16_t>((reg & 0x00FF) | (value << 8));
}

inline uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c; }

}  // namespace sim
