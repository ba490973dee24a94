// The BIOS clock: the tick count at 40:6Ch, the midnight flag, INT 1Ah. Time passes only when
// the program polls it; other devices hear of each poll.
#pragma once

#include <functional>
#include <vector>

#include "platform/sim/device.h"
#include "platform/sim/memory.h"

namespace sim {

class Clock : public Device {
public:
    explicit Clock(Memory& memory);

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    double ticks() const { return ticks_; }
    void setTicks(double ticks);
    double pollStep() const { return pollStep_; }
    void setPollStep(double ticks) { pollStep_ = ticks; }

    // A poll: time moves on by the poll step, then each listener runs.
    void poll();
    void onPoll(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

    // Whether a read of this address is a read of the tick count (and so a poll).
    static bool isTickCount(uint32_t address);
    // The tick count as the BIOS data area holds it, and the flag, which reading clears.
    uint32_t tickCount() const;
    uint8_t takeMidnightFlag();

private:
    void writeTickCount();

    Memory& memory_;
    double ticks_ = 0;
    double pollStep_ = 1.0 / 8;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace sim
