// The BIOS clock: time passes as the program polls.
#include "sim_test.h"

namespace {

using namespace sim_test;

// Six polls in a row: the four interrupt kinds of call and the peek each add one step, and the INT
// 1Ah results show where the count stands in between.
void readClock() {
    call(0x1A, 0x0000);
    seen.push_back(peekByte(0x40, 0x6C));
    call(0x28, 0);
    call(0x2F, 0x1680);
    call(0x1A, 0x0000);
    call(0x1A, 0x0000);
}

TEST(Clock, PollsAdvanceTheTickCount) {
    reset();
    sim::Machine machine;
    machine.setPollStep(1);
    // A day has 1800B0h ticks. The first INT 1Ah reads 1800AFh, the peek reaches 1800B0h and so
    // sees 0, and the next three polls give 1, 2 and 3.
    machine.setTicks(0x1800AE + 0.5);
    EXPECT_EQ(machine.byteAt(0x40, 0x6C), 0xAE);
    EXPECT_EQ(machine.byteAt(0x40, 0x6C), 0xAE) << "reading from the test does not poll";
    machine.run(readClock, "");
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].cx, 0x0018);
    EXPECT_EQ(results[0].dx, 0x00AF);
    EXPECT_EQ(results[0].al(), 0);
    EXPECT_EQ(seen.at(0), 0) << "the peek advanced past midnight";
    EXPECT_EQ(results[2].al(), 0) << "INT 2Fh 1680h";
    EXPECT_EQ(results[3].cx, 0);
    EXPECT_EQ(results[3].dx, 3) << "peek, INT 28h and 1680h were polls too";
    EXPECT_EQ(results[3].al(), 1) << "midnight passed";
    EXPECT_EQ(results[4].al(), 0) << "the flag is given once";
    // ticks() runs on over midnight, while the count in BIOS memory starts again at 0.
    EXPECT_DOUBLE_EQ(machine.ticks(), 0x1800AE + 0.5 + 6);
}

}  // namespace
