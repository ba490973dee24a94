// The speaker and timer channel 2: opening and closing the gate, and programming a new
// divisor while it is open, end one tone and start the next.
#include "platform/sim/speaker.h"

namespace sim {

using platform::pair;

uint8_t Speaker::portIn(uint16_t port) { return port == 0x61 ? port61_ : Device::portIn(port); }

void Speaker::portOut(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x61: {
            bool was = sounding();
            port61_ = value;
            if (was && !sounding()) endTone();
            if (!was && sounding()) startTone();
            break;
        }
        case 0x43:
            // A control word for channel 2 other than a latch sets how 42h takes the divisor.
            if ((value & 0xC0) == 0x80 && (value & 0x30) != 0) {
                accessMode_ = static_cast<uint8_t>((value >> 4) & 3);
                highByteNext_ = false;
            }
            break;
        case 0x42:
            if (accessMode_ == 1) {
                setDivisor(static_cast<uint16_t>((divisor_ & 0xFF00) | value));
            } else if (accessMode_ == 2) {
                setDivisor(static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8)));
            } else if (!highByteNext_) {
                lowByte_ = value;
                highByteNext_ = true;
            } else {
                highByteNext_ = false;
                setDivisor(pair(value, lowByte_));
            }
            break;
        default: break;
    }
}

void Speaker::startTone() {
    toneDivisor_ = divisor_;
    toneStart_ = clock_.ticks();
}

// A new pitch while the speaker sounds ends the tone and starts another, unless no time has
// passed (the gate opened just before the divisor was programmed).
void Speaker::setDivisor(uint16_t value) {
    divisor_ = value;
    if (!sounding() || divisor_ == toneDivisor_) return;
    if (clock_.ticks() > toneStart_) endTone();
    startTone();
}

}  // namespace sim
