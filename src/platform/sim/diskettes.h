// The BIOS diskette service, INT 13h, for drives A: and B: (DL 0 and 1): reset, verify and
// write as the readiness test uses them. A write reaches no sector: the simulated PC refuses
// all but the write-protect probe of sector 0, which does not exist.
#pragma once

#include "platform/sim/device.h"
#include "platform/sim/files.h"

namespace sim {

class Diskettes : public Device {
public:
    explicit Diskettes(Files& files) : files_(files) {}

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

private:
    Files& files_;
    uint8_t lastStatus_ = 0;
};

}  // namespace sim
