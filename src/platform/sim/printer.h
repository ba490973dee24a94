// The first parallel printer: INT 17h 01h (initialise the port) and 02h (read the status),
// both answering with the status byte in AH.
#pragma once

#include "platform/sim/device.h"

namespace sim {

class Printer : public Device {
public:
    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    uint8_t status = 0x90;  // not busy, selected
    int initialisations = 0;
};

}  // namespace sim
