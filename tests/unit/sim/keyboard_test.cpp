// The keyboard: keys at their tick, the flush, the BIOS ring.
#include "sim_test.h"

#include <stdexcept>
#include <string>

namespace {

using namespace sim_test;

// Function 01h looks without taking the key, 00h takes it, the second 01h finds nothing, and 10h
// has to wait. The clock is noted after that wait.
void readKeys() {
    call(0x16, 0x0100);
    call(0x16, 0x0000);
    call(0x16, 0x0100);
    call(0x16, 0x1000);
    seenTicks.push_back(sim::currentMachine().ticks());
}

TEST(Keyboard, KeysArriveAtTheirTick) {
    reset();
    sim::Machine machine;
    // A key is its scan code in the high byte and its character in the low byte, then the tick at
    // which it is typed.
    machine.queueKeys({{0x1E61, 0}, {0x3062, 2.0}});
    EXPECT_EQ(machine.keysWaiting(), 2u);
    EXPECT_EQ(machine.byteAt(0x40, 0x1E), 0x61) << "a key due now is in the ring";
    machine.run(readKeys, "");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_FALSE(results[0].zero());
    EXPECT_EQ(results[0].ax, 0x1E61);
    EXPECT_EQ(results[1].ax, 0x1E61);
    EXPECT_TRUE(results[2].zero()) << "the second key is not there yet";
    EXPECT_EQ(results[3].ax, 0x3062);
    EXPECT_DOUBLE_EQ(seenTicks.at(0), 2.0) << "the read waited for the key";
    EXPECT_EQ(machine.keysWaiting(), 0u);
    // Both keys are gone by now. A read that could only wait for ever throws instead of hanging
    // the test.
    EXPECT_THROW(machine.run(readKeys, ""), std::runtime_error) << "no key will ever come";
}

// 0C08h empties the buffer and then reads a key with function 08h; 0C00h empties it and reads
// nothing.
void flushAndRead() {
    call(0x21, 0x0C08);
    call(0x21, 0x0C00);
}

TEST(Keyboard, FlushDiscardsKeysTypedAhead) {
    reset();
    sim::Machine machine;
    machine.queueText(std::string(18, 'x'));  // more than the ring holds: all typed ahead
    // Both keys are due at tick 5. The first read waits until then and takes 'z', which leaves 'w'
    // in the buffer for the second flush to discard.
    machine.queueKeys({{'z', 5}, {'w', 5}});
    machine.run(flushAndRead, "");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].al(), 'z');
    EXPECT_EQ(results[1].al(), 0);
    EXPECT_EQ(machine.keysWaiting(), 0u) << "'w' was typed before the second flush";
}

// Result 0 is the store into the full ring, 1 to 20 are the reads, and 21 to 24 are the calls
// after the loop.
void readAllKeys() {
    call(0x16, 0x05FF, 0, 0x1234);  // the ring is full
    for (int i = 0; i < 20; ++i)
        seen.push_back(call(0x16, 0x0000).al());
    call(0x16, 0x0500, 0, 0x4800);  // up arrow
    call(0x21, 0x0800);
    // The arrow key has the character 0, so DOS hands it out in two reads.
    call(0x21, 0x0800);
    call(0x21, 0x0600, 0, 0, 0x00FF);  // DL = FFh: input
}

TEST(Keyboard, RingHoldsFifteenKeysAndMoreFollow) {
    reset();
    sim::Machine machine;
    // Twenty keys: fifteen fill the ring, and the other five move in as reads make room.
    const std::string text = "abcdefghijklmnopqrst";
    machine.queueText(text);
    EXPECT_EQ(machine.keysWaiting(), 20u);
    machine.run(readAllKeys, "");
    EXPECT_EQ(results.at(0).al(), 1) << "INT 16h 05h into a full ring";
    EXPECT_EQ(std::string(seen.begin(), seen.end()), text);
    EXPECT_EQ(results.at(21).al(), 0);
    EXPECT_EQ(results.at(22).al(), 0) << "an extended key comes as 0";
    EXPECT_EQ(results.at(23).al(), 0x48) << "and then its scan code";
    EXPECT_TRUE(results.at(24).zero()) << "function 06h: no key";
}

}  // namespace
