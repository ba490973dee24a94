// S and SE on the simulated PC: the editor, patterns, special answers, trims and the screen.
#include <gtest/gtest.h>

#include <optional>

#include "vok_run.h"

namespace {

using test::Keys;
using test::operator+;
using test::Pc;

// The tests queue keys on the simulated PC, run S or SE, and compare the exit code, the variable
// VOK and the characters written, with each bell marking a refused key. Most of the editor's rules
// sit in one table handed to expectRuns; the length limit, the time limit and the cursor position
// need their own machines. A key is a BIOS key code with the scan code in the high byte and the
// character in the low byte, so Enter is 1C0Dh: scan code 1Ch and CR.
constexpr uint16_t enter = 0x1C0D, escapeKey = 0x011B, backspaceKey = 0x0E08, space = 0x3920;
// These keys carry no ordinary character: the low byte is 0, or E0h for the grey arrow, so only
// the scan code tells them apart.
constexpr uint16_t f3 = 0x3D00, shiftF1 = 0x5400, altX = 0x2D00, f11 = 0x8500, greyUp = 0x48E0;

// The exit code is the length of the text unless a special answer replaces it. With /X an empty
// line gives 125 and Esc gives 126; with /E the F3 key gives 161. In each of these cases the value
// is the single character with that code.
TEST(StringInput, EditorPatternsAndAnswers) {
    // A refused key rings the bell and leaves the pattern position where it was. For Zz9 and the
    // keys a1b2, Z turns a into A, z takes the 1, 9 refuses b, and the same 9 then takes the 2. A
    // full pattern refuses F3 even with /E, until a backspace frees a place.
    test::expectRuns(
        {
            {.arguments = "S \"Name? \"",
             .keys = test::keysOf("Tom") + Keys{enter},
             .exitCode = 3,
             .value = "Tom",
             .output = "Name? Tom"},
            {.arguments = "SE",
             .keys = test::keysOf("abc") + Keys{enter},
             .exitCode = 3,
             .value = "abc",
             .output = "..."},
            {.arguments = "S 99",
             .keys = test::keysOf("123\r"),
             .exitCode = 2,
             .value = "12",
             .output = "12\a"},
            {.arguments = "S 99",
             .keys = test::keysOf("1a2\r"),
             .exitCode = 2,
             .value = "12",
             .output = "1\a2"},
            {.arguments = "S AAA", .keys = test::keysOf("x\r"), .exitCode = 1, .value = "X", .output = "X"},
            {.arguments = "S aaa", .keys = test::keysOf("x\r"), .exitCode = 1, .value = "x", .output = "x"},
            {.arguments = "S AAA", .keys = test::keysOf("5\r"), .output = "\a"},
            {.arguments = "S Zz9",
             .keys = test::keysOf("a1b2\r"),
             .exitCode = 3,
             .value = "A12",
             .output = "A1\a2"},
            {.arguments = "S tT",
             .keys = test::keysOf("a \r"),
             .exitCode = 2,
             .value = "a\xFF",
             .output = "a\xFF"},
            {.arguments = "S tt", .keys = test::keysOf("a \r"), .exitCode = 2, .value = "a ", .output = "a "},
            {.arguments = "S 9-9",
             .keys = test::keysOf("12-2\r"),
             .exitCode = 3,
             .value = "1-2",
             .output = "1\a-2"},  // a literal must be typed
            {.arguments = "S 'x\xFFy'",
             .keys = test::keysOf("x y\r"),
             .exitCode = 3,
             .value = "x\xFFy",
             .output = "x\xFFy"},
            {.arguments = "S", .keys = test::keysOf("\r")},
            {.arguments = "S /X", .keys = test::keysOf("\r"), .exitCode = 125, .value = "}"},
            {.arguments = "S /X",
             .keys = test::keysOf("abc") + Keys{escapeKey},
             .exitCode = 126,
             .value = "~",
             .output = "abc"},
            {.arguments = "S", .keys = test::keysOf("abc") + Keys{escapeKey}, .output = "abc"},
            {.arguments = "S /C",
             .keys = test::keysOf("ab") + Keys{escapeKey, enter},
             .exitCode = 2,
             .value = "ab",
             .output = "ab\a"},
            {.arguments = "S /E",
             .keys = test::keysOf("ab") + Keys{f3},
             .exitCode = 161,
             .value = "\xA1",
             .output = "ab"},
            {.arguments = "S /E",
             .keys = Keys{shiftF1, altX, enter},
             .exitCode = 125,
             .value = "}",
             .output = "\a\a"},
            {.arguments = "S", .keys = Keys{f3, enter}, .output = "\a"},
            {.arguments = "S /E",
             .keys = Keys{f11, greyUp, 0x00FF} + test::keysOf("a\r"),
             .exitCode = 1,
             .value = "a",
             .output = "\a\aa"},
            {.arguments = "S",
             .keys = test::keysOf("ab\bc\r"),
             .exitCode = 2,
             .value = "ac",
             .output = "ab\b \bc"},
            {.arguments = "S", .keys = test::keysOf("\b\ba\r"), .exitCode = 1, .value = "a", .output = "a"},
            {.arguments = "S",
             .keys = test::keysOf("a\x01\x7F\xE9\r"),
             .exitCode = 2,
             .value = "a\x7F",
             .output = "a\a\x7F\a"},
            {.arguments = "S 9",
             .keys = test::keysOf("1") + Keys{escapeKey, f3, enter},
             .exitCode = 1,
             .value = "1",
             .output = "1\a\a"},
            {.arguments = "S 9 /E",
             .keys = test::keysOf("1") + Keys{f3, backspaceKey, f3},
             .exitCode = 161,
             .value = "\xA1",
             .output = "1\a\b \b"},
            {.arguments = "S /T",
             .keys = Keys{space, space} + test::keysOf("ab  \r"),
             .exitCode = 2,
             .value = "ab",
             .output = "  ab  "},
            {.arguments = "S /TL",
             .keys = test::keysOf(" ab \r"),
             .exitCode = 3,
             .value = "ab ",
             .output = " ab "},
            {.arguments = "S /T /X",
             .keys = test::keysOf("  \r"),
             .exitCode = 125,
             .value = "}",
             .output = "  "},
            {.arguments = "S /T", .keys = test::keysOf("  ") + Keys{escapeKey}, .output = "  "},
        },
        test::oldValue);
}

TEST(StringInput, TheLongestTextFillsTheResult) {
    Pc pc;
    // Of the 300 characters 255 fit; each of the other 45 rings the bell, and Enter still ends the
    // input.
    pc.queueText(std::string(300, 'w') + "\r");
    sim::RunResult r = pc.vok("S");
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(pc.variable("VOK"), std::string(255, 'w'));
    EXPECT_EQ(pc.standardOutput, std::string(255, 'w') + std::string(45, '\a'));
}

TEST(StringInput, TimeLimitForTheFirstKeyOnly) {
    // Key times are counted in clock ticks, and the PC timer gives about 18.2 of them per second.
    const double second = 1193180.0 / 65536;
    Pc pc;
    // The a arrives within the 3 seconds of /W3. The b and Enter come long after, and must still
    // be accepted because the first key has switched the limit off.
    pc.queueKeys({{'a', 1 * second}, {'b', 20 * second}, {enter, 21 * second}});
    sim::RunResult r = pc.vok("S /W3");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(pc.variable("VOK"), "ab");
    Pc late;
    // VOK starts with a value so that its absence afterwards proves the timed-out run deleted it.
    // No key is queued, so the 2 seconds run out.
    late.setEnvironment({"v$$=0", "VOK=old"});
    r = late.vok("S /W2 /K");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(late.variable("VOK"), std::nullopt);
    EXPECT_EQ(late.standardOutput, "\a") << "the error signal";
    // Only the last two characters are compared. If fewer than two were written, the unsigned
    // subtraction wraps and substr throws, which fails the test too.
    EXPECT_EQ(late.standardError.substr(late.standardError.size() - 2), "*\b");
}

TEST(StringInput, LineBreakOnTheScreenUnlessN) {
    Pc pc;
    // Starting in column 7 makes both effects of the line break visible: the row goes from 3 to 4
    // and the column returns to 0.
    pc.setCursor(3, 7);
    pc.queueText("x\r");
    pc.vok("S");
    EXPECT_EQ(pc.cursorRow(), 4);
    EXPECT_EQ(pc.cursorColumn(), 0);
    Pc quiet;
    quiet.setCursor(3, 7);
    quiet.queueText("x\r");
    quiet.vok("S /N");
    // With /N the cursor stays in the row of the typed text.
    EXPECT_EQ(quiet.cursorRow(), 3);
}

}  // namespace
