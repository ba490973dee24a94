// The speaker: port 61h (gate and data bits) and timer channel 2 (ports 42h, 43h); each span of
// time the speaker sounds at one divisor becomes a Tone.
#pragma once

#include <vector>

#include "platform/sim/clock.h"
#include "platform/sim/device.h"
#include "platform/sim/machine.h"

namespace sim {

class Speaker : public Device {
public:
    Speaker(const Clock& clock, std::vector<Tone>& tones) : clock_(clock), tones_(tones) {}

    uint8_t portIn(uint16_t port) override;
    void portOut(uint16_t port, uint8_t value) override;

    // The gate is open (port 61h bits 0 and 1).
    bool sounding() const { return (port61_ & 0x03) == 0x03; }

private:
    void endTone() { tones_.push_back({toneDivisor_, toneStart_, clock_.ticks()}); }
    void startTone();
    void setDivisor(uint16_t value);

    const Clock& clock_;
    std::vector<Tone>& tones_;
    uint8_t port61_ = 0x30;
    uint16_t divisor_ = 0;
    uint8_t accessMode_ = 3;  // how port 42h takes the divisor: 1 low byte, 2 high byte, 3 low then high
    bool highByteNext_ = false;
    uint8_t lowByte_ = 0;
    uint16_t toneDivisor_ = 0;  // the tone that is sounding
    double toneStart_ = 0;
};

}  // namespace sim
