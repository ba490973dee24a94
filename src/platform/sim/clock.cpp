// The BIOS clock: a tick count that advances by a fixed step on each poll (a read of the
// count, INT 1Ah, INT 21h 2Ch, INT 16h status, INT 28h, INT 2Fh 1680h) and wraps at midnight.
#include "platform/sim/clock.h"

#include <cmath>
#include <stdexcept>

namespace sim {

using platform::Registers;

namespace {
constexpr uint32_t ticksPerDay = 0x1800B0;
}

Clock::Clock(Memory& memory) : memory_(memory) { writeTickCount(); }

void Clock::setTicks(double ticks) {
    if (!(ticks >= 0)) throw std::invalid_argument("ticks must not be negative");
    ticks_ = ticks;
    writeTickCount();
    for (auto& listener : listeners_)
        listener();
}

void Clock::poll() {
    auto day = [](double t) { return static_cast<uint64_t>(std::floor(t)) / ticksPerDay; };
    double before = ticks_;
    ticks_ += pollStep_;
    if (day(ticks_) != day(before)) memory_.at(biosData, bda::midnight) = 1;
    writeTickCount();
    for (auto& listener : listeners_)
        listener();
}

bool Clock::isTickCount(uint32_t address) {
    const uint32_t count = Memory::linear(biosData, bda::ticks);
    return address >= count && address < count + 4;
}

uint32_t Clock::tickCount() const {
    return (static_cast<uint32_t>(memory_.word(biosData, bda::ticks + 2)) << 16) |
           memory_.word(biosData, bda::ticks);
}

uint8_t Clock::takeMidnightFlag() {
    uint8_t flag = memory_.get(biosData, bda::midnight);
    memory_.at(biosData, bda::midnight) = 0;
    return flag;
}

void Clock::writeTickCount() {
    auto count = static_cast<uint32_t>(static_cast<uint64_t>(std::floor(ticks_)) % ticksPerDay);
    memory_.setWord(biosData, bda::ticks, static_cast<uint16_t>(count));
    memory_.setWord(biosData, bda::ticks + 2, static_cast<uint16_t>(count >> 16));
}

void Clock::interrupt(uint8_t number, Registers& regs, void*) {
    switch (regs.ah()) {
        case 0x00:
            poll();
            regs.dx = memory_.word(biosData, bda::ticks);
            regs.cx = memory_.word(biosData, bda::ticks + 2);
            setLow(regs.ax, takeMidnightFlag());
            break;
        default: notImplemented(number, regs);
    }
}

}  // namespace sim
