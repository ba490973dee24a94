// INT 28h, the DOS idle call, and INT 2Fh, the multiplex interrupt (1680h: release the time
// slice). Both are polls of the clock.
#pragma once

#include "platform/sim/clock.h"
#include "platform/sim/device.h"

namespace sim {

class Multiplex : public Device {
public:
    explicit Multiplex(Clock& clock) : clock_(clock) {}

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

private:
    Clock& clock_;
};

}  // namespace sim
