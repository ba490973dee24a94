// S and SE on the simulated PC: the editor, patterns, special answers, trims and the screen.
#include <gtest/gtest.h>

#include <optional>

#include "vok_run.h"

namespace {

using test::Pc;

constexpr uint16_t enter = 0x1C0D, escapeKey = 0x011B, backspaceKey = 0x0E08, space = 0x3920;
constexpr uint16_t f3 = 0x3D00, shiftF1 = 0x5400, altX = 0x2D00, f11 = 0x8500, greyUp = 0x48E0;

// Plain characters as key words (the scan code does not matter to S).
std::vector<uint16_t> typed(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text)
        keys.push_back(static_cast<uint8_t>(c));
    return keys;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* arguments;
    std::vector<uint16_t> keys;
    uint8_t exitCode;
    std::optional<std::string> value;
    const char* echo;  // standard output: prompt, echo, error signals
};

TEST(StringInput, EditorPatternsAndAnswers) {
    const Case cases[] = {
        {"S \"Name? \"", typed("Tom") + std::vector<uint16_t>{enter}, 3, "Tom", "Name? Tom"},
        {"SE", typed("abc") + std::vector<uint16_t>{enter}, 3, "abc", "..."},
        {"S 99", typed("123\r"), 2, "12", "12\a"},
        {"S 99", typed("1a2\r"), 2, "12", "1\a2"},
        {"S AAA", typed("x\r"), 1, "X", "X"},
        {"S aaa", typed("x\r"), 1, "x", "x"},
        {"S AAA", typed("5\r"), 0, std::nullopt, "\a"},
        {"S Zz9", typed("a1b2\r"), 3, "A12", "A1\a2"},
        {"S tT", typed("a \r"), 2, "a\xFF", "a\xFF"},
        {"S tt", typed("a \r"), 2, "a ", "a "},
        {"S 9-9", typed("12-2\r"), 3, "1-2", "1\a-2"},  // a literal must be typed
        {"S 'x\xFFy'", typed("x y\r"), 3, "x\xFFy", "x\xFFy"},
        {"S", typed("\r"), 0, std::nullopt, ""},
        {"S /X", typed("\r"), 125, "}", ""},
        {"S /X", typed("abc") + std::vector<uint16_t>{escapeKey}, 126, "~", "abc"},
        {"S", typed("abc") + std::vector<uint16_t>{escapeKey}, 0, std::nullopt, "abc"},
        {"S /C", typed("ab") + std::vector<uint16_t>{escapeKey, enter}, 2, "ab", "ab\a"},
        {"S /E", typed("ab") + std::vector<uint16_t>{f3}, 161, "\xA1", "ab"},
        {"S /E", std::vector<uint16_t>{shiftF1, altX, enter}, 125, "}", "\a\a"},
        {"S", std::vector<uint16_t>{f3, enter}, 0, std::nullopt, "\a"},
        {"S /E", std::vector<uint16_t>{f11, greyUp, 0x00FF} + typed("a\r"), 1, "a", "\a\aa"},
        {"S", typed("ab\bc\r"), 2, "ac", "ab\b \bc"},
        {"S", typed("\b\ba\r"), 1, "a", "a"},
        {"S", typed("a\x01\x7F\xE9\r"), 2, "a\x7F", "a\a\x7F\a"},
        {"S 9", typed("1") + std::vector<uint16_t>{escapeKey, f3, enter}, 1, "1", "1\a\a"},
        {"S 9 /E", typed("1") + std::vector<uint16_t>{f3, backspaceKey, f3}, 161, "\xA1", "1\a\b \b"},
        {"S /T", std::vector<uint16_t>{space, space} + typed("ab  \r"), 2, "ab", "  ab  "},
        {"S /TL", typed(" ab \r"), 3, "ab ", " ab "},
        {"S /T /X", typed("  \r"), 125, "}", "  "},
        {"S /T", typed("  ") + std::vector<uint16_t>{escapeKey}, 0, std::nullopt, "  "},
    };
    for (const Case& c : cases) {
        Pc pc;
        pc.setEnvironment({"v$$=0", "VOK=old"});
        std::vector<sim::Key> keys;
        for (uint16_t key : c.keys)
            keys.push_back({key});
        pc.queueKeys(keys);
        SCOPED_TRACE(c.arguments);
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_TRUE(r.terminated);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), c.value) << c.arguments;
        EXPECT_EQ(pc.standardOutput, c.echo) << c.arguments;
        EXPECT_EQ(pc.keysWaiting(), 0u) << c.arguments;
    }
}

TEST(StringInput, TheLongestTextFillsTheResult) {
    Pc pc;
    pc.queueText(std::string(300, 'w') + "\r");
    sim::RunResult r = pc.vok("S");
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(pc.variable("VOK"), std::string(255, 'w'));
    EXPECT_EQ(pc.standardOutput, std::string(255, 'w') + std::string(45, '\a'));
}

TEST(StringInput, TimeLimitForTheFirstKeyOnly) {
    const double second = 1193180.0 / 65536;
    Pc pc;
    pc.queueKeys({{'a', 1 * second}, {'b', 20 * second}, {enter, 21 * second}});
    sim::RunResult r = pc.vok("S /W3");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(pc.variable("VOK"), "ab");
    Pc late;
    late.setEnvironment({"v$$=0", "VOK=old"});
    r = late.vok("S /W2 /K");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(late.variable("VOK"), std::nullopt);
    EXPECT_EQ(late.standardOutput, "\a") << "the error signal";
    EXPECT_EQ(late.standardError.substr(late.standardError.size() - 2), "*\b");
}

TEST(StringInput, LineBreakOnTheScreenUnlessN) {
    Pc pc;
    pc.setCursor(3, 7);
    pc.queueText("x\r");
    pc.vok("S");
    EXPECT_EQ(pc.cursorRow(), 4);
    EXPECT_EQ(pc.cursorColumn(), 0);
    Pc quiet;
    quiet.setCursor(3, 7);
    quiet.queueText("x\r");
    quiet.vok("S /N");
    EXPECT_EQ(quiet.cursorRow(), 3);
}

}  // namespace
