// Result formatting, trimming, case and the exit-code rules.
#include "core/result.h"

#include <gtest/gtest.h>

#include <string>

#include "core/context.h"

namespace {

using vok::result;

// The command the result rules read, set here as the parser would set it.
vok::CommandContext& context = const_cast<vok::CommandContext&>(vok::context);

// The result is a window into the buffer, given by start and length, so text in front of start is
// not part of it.
std::string text() {
    return std::string(reinterpret_cast<const char*>(result.text + result.start), result.length);
}

// Writes the bytes straight into the buffer, so no case switch or trimming touches them before the
// call under test.
void setText(const std::string& value) {
    vok::clearResult();
    for (char c : value)
        result.text[result.length++] = static_cast<uint8_t>(c);
}

// The context and the result are globals shared by all tests here. Without this reset, the flags
// or the extended mode of one test would change the next.
class ResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = vok::CommandContext{};
        result = vok::ResultBuffer{};
    }
};

// 655360 is 65536 times 10, the first value whose tenth does not fit 16 bits; from there on the
// text is "*". The value returned is the full number even then.
TEST_F(ResultTest, Decimal) {
    struct Case {
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0"},           {7, "7"},      {65535, "65535"},
                          {655359, "655359"}, {655360, "*"}, {4294967295u, "*"}};
    for (const Case& c : cases) {
        EXPECT_EQ(vok::setResultNumber(c.value), c.value);
        EXPECT_EQ(text(), c.text) << c.value;
    }
}

// Hexadecimal has no such limit: the text grows up to eight digits, without leading zeros but with
// inner ones kept, as in 10005 for 65541.
TEST_F(ResultTest, Hexadecimal) {
    context.outputFlags = vok::outputFlag::hex;
    struct Case {
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0"},         {255, "FF"},      {4096, "1000"},           {65536, "10000"},
                          {65541, "10005"}, {70000, "11170"}, {4294967295u, "FFFFFFFF"}};
    for (const Case& c : cases) {
        vok::setResultNumber(c.value);
        EXPECT_EQ(text(), c.text) << c.value;
    }
}

TEST_F(ResultTest, NumberReplacesAMovedResult) {
    setText("  abc");
    // Moves the window as trimming leading blanks would. The number must go back to offset 0
    // rather than be written from the old start.
    result.start = 2;
    result.length = 3;
    vok::setResultNumber(42);
    EXPECT_EQ(result.start, 0);
    EXPECT_EQ(text(), "42");
}

// The hex flag is not set here, yet 0x1F comes out as 1F and not 31; the x already there stays in
// front.
TEST_F(ResultTest, AppendHexIgnoresTheHexSwitch) {
    setText("x");
    vok::appendResultHex(0x1F);
    EXPECT_EQ(text(), "x1F");
}

TEST_F(ResultTest, Trim) {
    using namespace vok::outputFlag;
    struct Case {
        const char* value;
        uint8_t flags;
        const char* trimmed;
    };
    // 0xFF is trimmed like a blank, since /U stores blanks as 0xFF. That literal is written in two
    // pieces because a hex escape would otherwise take the letters a and b as further digits.
    const Case cases[] = {{"  ab ", trimLeading, "ab "},
                          {"  ab ", trimTrailing, "  ab"},
                          {"  ab ", trimLeading | trimTrailing, "ab"},
                          {"\xFF"
                           "ab\xFF",
                           trimLeading | trimTrailing, "ab"},
                          {"   ", trimLeading | trimTrailing, ""},
                          {"   ", trimTrailing, ""},
                          {"", trimLeading | trimTrailing, ""},
                          {" a ", 0, " a "}};
    for (const Case& c : cases) {
        context.outputFlags = c.flags;
        setText(c.value);
        EXPECT_EQ(vok::trimResult(), std::string(c.trimmed).size());
        EXPECT_EQ(text(), c.trimmed) << '"' << c.value << '"';
    }
}

// Upper case turns a blank into 0xFF and lower case turns 0xFF back into a blank; other bytes that
// are not letters stay.
TEST_F(ResultTest, Case) {
    context.outputFlags = vok::outputFlag::upperCase;
    EXPECT_EQ(vok::applyCase('a'), 'A');
    EXPECT_EQ(vok::applyCase(' '), 0xFF);
    EXPECT_EQ(vok::applyCase(0x84), 0x84);
    context.outputFlags = vok::outputFlag::lowerCase;
    EXPECT_EQ(vok::applyCase('A'), 'a');
    EXPECT_EQ(vok::applyCase(0xFF), ' ');
    EXPECT_EQ(vok::applyCase('1'), '1');
    context.outputFlags = vok::outputFlag::upperCase | vok::outputFlag::lowerCase;  // /U wins
    EXPECT_EQ(vok::applyCase('a'), 'A');
}

TEST_F(ResultTest, ScaleExitCode) {
    struct Case {
        uint32_t value;
        uint16_t divisor;
        uint16_t wait;
        uint8_t extended;
        uint8_t code;
    };
    // Division comes first and cuts fractions, the cap at 255 last: 2549 / 10 gives 254, while
    // 3000 / 10 gives 300 and so 255. A divisor of 0 means no division, and a wait value other
    // than 0 takes its place.
    const Case cases[] = {
        {3000, 10, 0, 0, 255},   // 300 is capped
        {3000, 10, 100, 0, 30},  // /W replaces the divisor
        {3000, 10, 0, 1, 30},    // the E form divides by 10 once more
        {3000, 10, 100, 1, 30},  // /W also cancels the E form's division
        {70000, 0, 0, 0, 255},   // no divisor
        {70000, 0, 0, 1, 255},   // 7000 still capped
        {2550, 0, 0, 1, 255},
        {2549, 0, 0, 1, 254},
        {80000, 0, 40000, 0, 2},         // /W40000 like any divisor
        {0xFFFFFFFF, 0, 40000, 0, 255},  // quotient of 65536 or more
        {655350, 10, 0, 0, 255},         // 65535 is not 65536 or more, then capped
        {199, 0, 0, 0, 199},
    };
    for (const Case& c : cases) {
        // Both fields are set for each row, because the fixture resets them only between tests.
        context.waitValue = c.wait;
        context.extendedMode = c.extended;
        EXPECT_EQ(vok::scaleExitCode(c.value, c.divisor), c.code) << c.value << " / " << c.divisor;
    }
}

TEST_F(ResultTest, CapExitCode) {
    EXPECT_EQ(vok::capExitCode(2550), 255);
    EXPECT_EQ(vok::capExitCode(200), 200);
    context.extendedMode = 1;
    EXPECT_EQ(vok::capExitCode(2550), 255);
    EXPECT_EQ(vok::capExitCode(2549), 254);
    // Extended mode is still on, so 500 / 10 gives 50; scaleExitCode would have divided by the 100
    // instead.
    context.waitValue = 100;  // /W has no say here
    EXPECT_EQ(vok::capExitCode(500), 50);
}

}  // namespace
