/*
 * Turns a sound level into a bell character or speaker tones. A level from 2 up is split into its
 * two halves, the high one first, and each tone holds the program in a loop on the BIOS tick count
 * until it ends.
 */
#include "core/sound.h"

#include "core/context.h"
#include "core/output.h"
#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint16_t speakerPort = 0x61;
constexpr uint16_t timerControlPort = 0x43;
constexpr uint16_t timerChannel2Port = 0x42;
constexpr uint8_t speakerBits = 0x03;         // gate and data
constexpr uint8_t channel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr uint16_t baseDivisor = 676;
constexpr uint8_t toneTicks = 6;

uint8_t tickCount() { return platform::peekByte(platform::bios::dataSegment, platform::bios::ticks); }

void tone(uint8_t half) {
    // The largest half, 15, gives 10140, which fits the 16-bit divisor.
    uint16_t divisor = static_cast<uint16_t>(baseDivisor * half);
    platform::outPort(speakerPort, platform::inPort(speakerPort) | speakerBits);
    platform::outPort(timerControlPort, channel2SquareWave);
    platform::outPort(timerChannel2Port, static_cast<uint8_t>(divisor));
    platform::outPort(timerChannel2Port, static_cast<uint8_t>(divisor >> 8));
    uint8_t begin = tickCount();
    // The difference is cut to a byte so that it survives the count's wrap: from 253, the loop
    // ends at 3.
    while (static_cast<uint8_t>(tickCount() - begin) < toneTicks) {
    }
    platform::outPort(speakerPort, platform::inPort(speakerPort) & ~speakerBits);
}

}  // namespace

void playSound() { playSound(context.soundLevel); }

void playSound(uint8_t level) {
    if (level == 1) writeCharacter(bell);
    if (level < 2) return;
    if (level >> 4) tone(level >> 4);
    if (level & 0x0F) tone(level & 0x0F);
}

}  // namespace vok
