// The 8086 runtime's helpers on their own (runtime.S linked alone at 100h, in Unicorn) against
// the host's arithmetic: every helper the MSP430 back end calls, on the edge values of its
// operands and on random ones, and the calling convention each keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "emulator.h"

namespace {

using translation::CallResult;
using translation::Emulator;

// Calls the helpers of the linked 8086 image in an emulator and compares each result with the
// host's own arithmetic or memory functions. call16 and call32 split the operands into 16-bit
// argument words and report an emulator error as a test failure; the arithmetic tests cross an
// operand list with itself. The emulator is built at the first call and shared by the tests, so
// its memory carries over from one call to the next, and the memory tests rewrite their buffer
// before each call that changes it.
Emulator& runtime() {
    static Emulator instance(TRANSLATION_RUNTIME_IMAGE);
    return instance;
}

class Runtime : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies need not check
        // that the image loaded.
        if (!runtime().loaded()) FAIL() << runtime().error();
    }
};

uint32_t call32(const std::string& name, uint32_t a, uint32_t b) {
    // A 32-bit operand goes as two words, the low one first: 0x12345678 becomes 0x5678, 0x1234.
    CallResult r = runtime().call(name, {uint16_t(a), uint16_t(a >> 16), uint16_t(b), uint16_t(b >> 16)});
    EXPECT_EQ(r.error, "") << name;
    return r.value32();
}
uint16_t call16(const std::string& name, uint16_t a, uint16_t b, uint16_t c = 0) {
    // Three words are passed in every case; a call with two operands sends 0 as the third.
    CallResult r = runtime().call(name, {a, b, c});
    EXPECT_EQ(r.error, "") << name;
    return r.ax;
}

std::vector<uint16_t> operands16() {
    std::vector<uint16_t> v = {0,    1,     2,      3,      7,      10,     0x7F,  0x80,
                               0xFF, 0x100, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    // The fixed seed gives the same operands on every run, so a failing pair can be reproduced.
    std::mt19937 random(16);
    for (int i = 0; i < 30; ++i)
        v.push_back(uint16_t(random() >> (random() % 16)));
    return v;
}
// Around the 16-bit edge of the divisor, where __mspabi_divul changes method.
std::vector<uint32_t> operands32() {
    std::vector<uint32_t> v = {0,          1,          2,          10,         0xFFFF,
                               0x10000,    0x10001,    0x1FFFF,    0x12345678, 0x7FFFFFFF,
                               0x80000000, 0x80000001, 0xFFFF0000, 0xFFFFFFFE, 0xFFFFFFFF};
    std::mt19937 random(32);
    // The shift by 0 to 31 varies the magnitude, so that small operands turn up as well as ones
    // with the high word in use.
    for (int i = 0; i < 40; ++i)
        v.push_back(uint32_t(random()) >> (random() % 32));
    return v;
}

TEST_F(Runtime, SixteenBitMultiplyAndDivide) {
    for (uint16_t a : operands16()) {
        for (uint16_t b : operands16()) {
            // The signed helpers get the same bit patterns, read as two's complement: 0xFFFF is
            // -1.
            const int16_t sa = int16_t(a), sb = int16_t(b);
            EXPECT_EQ(call16("__mspabi_mpyi", a, b), uint16_t(a * b)) << a << "*" << b;
            // The host cannot divide by zero either, so a zero divisor is tried with the
            // multiplication alone.
            if (b == 0) continue;
            EXPECT_EQ(call16("__mspabi_divu", a, b), a / b) << a << "/" << b;
            EXPECT_EQ(call16("__mspabi_remu", a, b), a % b) << a << "%" << b;
            // -32768 / -1 has no 16-bit quotient; every other pair must match C++'s truncation.
            if (sa == INT16_MIN && sb == -1) continue;
            // Truncation toward zero shows with 0x8001 and 2: -32767 / 2 is -16383, and the
            // remainder is -1.
            EXPECT_EQ(int16_t(call16("__mspabi_divi", a, b)), int16_t(sa / sb)) << sa << "/" << sb;
            EXPECT_EQ(int16_t(call16("__mspabi_remi", a, b)), int16_t(sa % sb)) << sa << "%" << sb;
        }
    }
}

TEST_F(Runtime, ThirtyTwoBitMultiplyAndDivide) {
    for (uint32_t a : operands32()) {
        for (uint32_t b : operands32()) {
            const int32_t sa = int32_t(a), sb = int32_t(b);
            // The product is formed in 64 bits and cut to its low half: 0xFFFFFFFF squared leaves
            // 1.
            EXPECT_EQ(call32("__mspabi_mpyl", a, b), uint32_t(uint64_t(a) * b)) << a << "*" << b;
            if (b == 0) continue;
            EXPECT_EQ(call32("__mspabi_divul", a, b), a / b) << a << "/" << b;
            EXPECT_EQ(call32("__mspabi_remul", a, b), a % b) << a << "%" << b;
            // Here the host's own division would overflow, which is undefined in C++, so the pair
            // is left out for the quotient and the remainder.
            if (sa == INT32_MIN && sb == -1) continue;
            EXPECT_EQ(int32_t(call32("__mspabi_divli", a, b)), sa / sb) << sa << "/" << sb;
            EXPECT_EQ(int32_t(call32("__mspabi_remli", a, b)), sa % sb) << sa << "%" << sb;
        }
    }
}

TEST_F(Runtime, ThirtyTwoBitShifts) {
    for (uint32_t a : operands32()) {
        // Counts stop at 31 because a C++ shift of a 32-bit value by 32 or more is undefined and
        // would give nothing to compare with.
        for (uint16_t n = 0; n < 32; ++n) {
            auto shift = [&](const char* name) {
                CallResult r = runtime().call(name, {uint16_t(a), uint16_t(a >> 16), n});
                EXPECT_EQ(r.error, "") << name;
                return r.value32();
            };
            EXPECT_EQ(shift("__mspabi_slll"), a << n) << a << "<<" << n;
            EXPECT_EQ(shift("__mspabi_srll"), a >> n) << a << ">>" << n;
            // The signed shift copies the sign bit downwards: 0x80000000 by 31 gives 0xFFFFFFFF,
            // where the unsigned one gives 1.
            EXPECT_EQ(shift("__mspabi_sral"), uint32_t(int32_t(a) >> n)) << a << ">>" << n;
        }
    }
}

constexpr uint16_t area = translation::bufferArea;

TEST_F(Runtime, MemoryRoutines) {
    std::vector<uint8_t> bytes(96);
    // 29 is odd, so the 96 bytes are all different modulo 256 and a byte copied from the wrong
    // place shows.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 29 + 3);
    for (uint16_t n : {0, 1, 2, 15, 40}) {
        // The first two pairs lie apart. 10 and 13 overlap from n = 15 on, once in each direction,
        // so a copy that runs the wrong way overwrites source bytes it has yet to read.
        for (auto [to, from] :
             std::vector<std::pair<uint16_t, uint16_t>>{{0, 50}, {50, 0}, {10, 13}, {13, 10}, {7, 7}}) {
            std::vector<uint8_t> expected = bytes;
            std::memmove(expected.data() + to, expected.data() + from, n);
            runtime().write(area, bytes.data(), bytes.size());
            CallResult r = runtime().call("memmove", {uint16_t(area + to), uint16_t(area + from), n});
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.ax, area + to);
            // The whole buffer is compared, so a write before or behind the target range fails
            // too; the furthest range ends at 50 + 40 = 90 of 96.
            EXPECT_EQ(runtime().read(area, bytes.size()), expected)
                << "memmove " << to << " " << from << " " << n;
            // memcpy is defined only for ranges that do not overlap: 10 and 13 qualify with n = 2
            // and not with n = 15.
            if (to + n <= from || from + n <= to) {
                runtime().write(area, bytes.data(), bytes.size());
                r = runtime().call("memcpy", {uint16_t(area + to), uint16_t(area + from), n});
                EXPECT_EQ(r.ax, area + to);
                EXPECT_EQ(runtime().read(area, bytes.size()), expected)
                    << "memcpy " << to << " " << from << " " << n;
            }
        }
        std::vector<uint8_t> expected = bytes;
        std::memset(expected.data() + 5, 0xC3, n);
        runtime().write(area, bytes.data(), bytes.size());
        CallResult r = runtime().call("memset", {uint16_t(area + 5), 0x12C3, n});  // the value's low byte
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.ax, area + 5);
        EXPECT_EQ(runtime().read(area, bytes.size()), expected) << "memset " << n;
    }
    for (uint16_t n : {0, 1, 9, 32}) {
        // -1 leaves the halves equal. A change at or behind n must not count: byte 8 matters for n
        // = 9 and is ignored for n = 1.
        for (int change : {-1, 0, 8, 31}) {
            std::vector<uint8_t> two(64);
            for (int i = 0; i < 32; ++i)
                two[i] = two[32 + i] = uint8_t(i * 7 + 0x70);
            // The XOR flips the top bit, so a signed comparison of bytes would give the wrong
            // order: byte 0 turns from 0x70 to 0xE0.
            if (change >= 0) two[32 + change] ^= 0x90;
            runtime().write(area, two.data(), two.size());
            for (bool swapped : {false, true}) {
                const uint8_t* left = two.data() + (swapped ? 32 : 0);
                const uint8_t* right = two.data() + (swapped ? 0 : 32);
                int expected = std::memcmp(left, right, n);
                CallResult r = runtime().call(
                    "memcmp", {uint16_t(area + (swapped ? 32 : 0)), uint16_t(area + (swapped ? 0 : 32)), n});
                EXPECT_EQ(r.error, "");
                // The host's memcmp promises only a sign, while the helper must return exactly -1,
                // 0 or 1.
                EXPECT_EQ(int16_t(r.ax), expected < 0   ? -1
                                         : expected > 0 ? 1
                                                        : 0)
                    << "memcmp " << n << " " << change;
            }
        }
    }
}

}  // namespace
