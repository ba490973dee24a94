// The speaker: port 61h and timer channel 2 as tones.
#include "sim_test.h"

#include <vector>

namespace {

using namespace sim_test;

// B6h selects timer channel 2 and announces a low byte followed by a high byte, so the two writes
// to port 42h must keep this order; 1193 goes out as A9h, then 04h.
void setDivisor(uint16_t divisor) {
    platform::outPort(0x43, 0xB6);
    platform::outPort(0x42, static_cast<uint8_t>(divisor));
    platform::outPort(0x42, static_cast<uint8_t>(divisor >> 8));
}

void beep() {
    seen.push_back(platform::inPort(0x61));
    seen.push_back(platform::inPort(0x60));
    setDivisor(1193);
    // Each peek at the tick count moves the clock by 1/8 tick, so three of them bring it from 10
    // to 10.375 before the gate opens.
    for (int i = 0; i < 3; ++i)
        peekByte(0x40, 0x6C);
    platform::outPort(0x61, static_cast<uint8_t>(platform::inPort(0x61) | 3));
    // The peeks themselves drive the clock, so the loop ends: the one that takes it to 12.0
    // returns 12.
    while (peekByte(0x40, 0x6C) < 12) {
    }
    platform::outPort(0x61, static_cast<uint8_t>(platform::inPort(0x61) & ~3));
}

TEST(Speaker, ToneFromGateOpenToClose) {
    reset();
    sim::Machine machine;
    machine.setTicks(10);
    machine.run(beep, "");
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x30, 0xFF}));
    ASSERT_EQ(machine.tones.size(), 1u);
    EXPECT_EQ(machine.tones[0].divisor, 1193);
    EXPECT_DOUBLE_EQ(machine.tones[0].startTick, 10.375) << "three polls of 1/8 tick";
    EXPECT_DOUBLE_EQ(machine.tones[0].endTick, 12.0);
    EXPECT_FALSE(machine.speakerSounding());
}

void melody() {
    platform::outPort(0x61, 0x31);  // timer gate only: silent
    platform::outPort(0x61, 0x30);
    platform::outPort(0x61, 0x33);
    setDivisor(1000);  // programmed after the gate opened: still one tone
    peekByte(0x40, 0x6C);
    peekByte(0x40, 0x6D);
    setDivisor(2000);  // a new pitch ends the first tone
    // INT 28h is a poll too and takes the clock from 0.25 to 0.375.
    call(0x28, 0);
    platform::outPort(0x61, 0x30);
    setDivisor(3000);               // silent
    // A tone joins the list when it ends, so this one shows in speakerSounding() while the list
    // stays at two.
    platform::outPort(0x61, 0x03);  // still sounding when the program ends
}

TEST(Speaker, PitchChangesSplitTones) {
    reset();
    sim::Machine machine;
    machine.run(melody, "");
    ASSERT_EQ(machine.tones.size(), 2u);
    EXPECT_EQ(machine.tones[0].divisor, 1000);
    EXPECT_DOUBLE_EQ(machine.tones[0].startTick, 0);
    EXPECT_DOUBLE_EQ(machine.tones[0].endTick, 0.25);
    EXPECT_EQ(machine.tones[1].divisor, 2000);
    EXPECT_DOUBLE_EQ(machine.tones[1].startTick, 0.25);
    EXPECT_DOUBLE_EQ(machine.tones[1].endTick, 0.375);
    EXPECT_TRUE(machine.speakerSounding());
}

}  // namespace
