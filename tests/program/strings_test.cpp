// Z, ZE, # and #E: cutting, variables, a line from standard input, and the search.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vok_run.h"

namespace {

using test::expectRuns;
using test::Pc;

// The number is how many characters to skip, so 6 on "hello world" leaves "world". With /X it
// counts from the end instead: the last 6 characters are " world", and /X without a number keeps
// none. /W then caps the length from the left of what remains, as 2 /X /W1 on "abc" first gives
// "bc", then "b". A start at or past the end (11, 12) gives an empty value.
TEST(Strings, CutTheQuotedString) {
    // The exit code is the length of the result, except with /W1, where it is the character's
    // code: 104 for "h". /A puts that code in the value too, and /H turns it to hexadecimal: 97
    // becomes "61".
    expectRuns(
        {
            {.arguments = "Z \"hello world\"", .exitCode = 11, .value = "hello world"},
            {.arguments = "Z \"hello world\" 6", .exitCode = 5, .value = "world"},
            {.arguments = "Z \"hello world\" 6 /X", .exitCode = 6, .value = " world"},
            {.arguments = "Z \"hello world\" 6 /W2", .exitCode = 2, .value = "wo"},
            {.arguments = "Z \"hello world\" 0 /W3", .exitCode = 3, .value = "hel"},
            {.arguments = "Z \"hello world\" 11"},
            {.arguments = "Z \"hello world\" 12"},
            {.arguments = "Z \"hello world\" /W1", .exitCode = 104, .value = "h"},
            {.arguments = "Z \"hello world\" /W1 /A", .exitCode = 104, .value = "104"},
            {.arguments = "Z \"  ab  \" /T", .exitCode = 2, .value = "ab"},
            {.arguments = "Z \"  ab  \" /TL", .exitCode = 4, .value = "ab  "},
            {.arguments = "Z \"  ab  \" /TR", .exitCode = 4, .value = "  ab"},
            {.arguments = "Z \"abc\" /X"},
            {.arguments = "Z \"abc\" 2 /X /W1", .exitCode = 98, .value = "b"},
            {.arguments = "Z \"abc\" $1", .exitCode = 2, .value = "bc"},
            {.arguments = "Z \"abc\" #\x01", .exitCode = 2, .value = "bc"},
            {.arguments = "Z \"a\" /W1 /H /A", .exitCode = 97, .value = "61"},
            {.arguments = "Z \" \" /W1 /T"},  // the trim leaves nothing: no character code
            {.arguments = "Z"},
            {.arguments = "Z \"\""},
        },
        test::oldValue);
}

// The name after & must match whole and in case, so &path and &PAT find nothing although PATH is
// set. A missing name, an empty variable and a bare & all give the same empty value. The cut then
// works on the variable's value as on quoted text.
TEST(Strings, VariableValues) {
    expectRuns(
        {
            {.arguments = "Z \"&PATH\"", .exitCode = 13, .value = "C:\\DOS;C:\\BIN"},
            {.arguments = "Z \"&PATH\" 6 /X", .exitCode = 6, .value = "C:\\BIN"},
            {.arguments = "Z \"&path\""},
            {.arguments = "Z \"&PAT\""},
            {.arguments = "Z \"&COMSPEC\"", .exitCode = 14, .value = "C:\\COMMAND.COM"},
            {.arguments = "Z \"&EMPTY\""},
            {.arguments = "Z \"&LAST\" 1", .exitCode = 1, .value = "z"},
            {.arguments = "Z \"&\""},
        },
        [](Pc& pc) {
            // LAST shows that a one-character result without /W1 still reports its length, 1, and
            // not a character code. VOK starts as "old" so that an empty result can be told from a
            // run that left the variable alone.
            pc.setEnvironment(
                {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\BIN", "v$$=0", "EMPTY=", "LAST=yz", "VOK=old"});
        });
}

// /M changes only where the variable is read; the result still goes to the parent's environment.
// The two blocks hold PATH values of different lengths, 10 and 9, so the exit code alone tells
// which one was read.
TEST(Strings, PrimaryVariableIsCopiedIntoTheParent) {
    Pc pc;
    pc.setPrimaryEnvironment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\PRIMARY"});
    pc.useSecondaryShell({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\SECOND", "v$$=0"});
    EXPECT_EQ(pc.vok("Z \"&PATH\" /M").exitCode, 10);
    EXPECT_EQ(pc.variable("VOK"), "C:\\PRIMARY");
    // The primary block must come out unchanged, with neither VOK nor the run counter added.
    EXPECT_EQ(pc.primaryEnvironment(),
              (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\PRIMARY"}));
    // The same command without /M reads the parent's own PATH and replaces the VOK that the first
    // run left.
    EXPECT_EQ(pc.vok("Z \"&PATH\"").exitCode, 9);
    EXPECT_EQ(pc.variable("VOK"), "C:\\SECOND");
}

// 255 is also the largest length that the 8-bit exit code can report.
TEST(Strings, LongVariableGivesItsFirst255Characters) {
    std::string value;
    // The repeating alphabet makes a result taken from a slightly wrong offset differ from the
    // expected one.
    for (int i = 0; i < 300; ++i)
        value += static_cast<char>('a' + i % 26);
    Pc pc;
    // The block has to hold the 300 characters of LONG and up to 255 more in VOK.
    pc.setEnvironment({"v$$=0", "LONG=" + value}, 1024);
    EXPECT_EQ(pc.vok("Z \"&LONG\"").exitCode, 255);
    EXPECT_EQ(pc.variable("VOK"), value.substr(0, 255));
    // The cut sees only the 255 characters kept: skipping 250 leaves 5, not the 50 of the full
    // value.
    EXPECT_EQ(pc.vok("Z \"&LONG\" 250").exitCode, 5);
    EXPECT_EQ(pc.variable("VOK"), value.substr(250, 5));
}

TEST(Strings, VariableInABlockWithoutEnd) {
    Pc pc;
    // The counter's string takes 6 bytes and A= with its eight x the other 10, so the block is
    // full with no NUL behind the value and no empty string to end the list. The run must report
    // this rather than read on past byte 16.
    pc.setParentEnvironmentBytes(
        {'v', '$', '$', '=', '0', 0, 'A', '=', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, 16);
    sim::RunResult r = pc.vok("Z \"&A\"");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.standardError, test::outOfEnvironment);
}

// The first CR in the output is the echo of the Enter key; the "\n\r" after it is the command's
// own line end, which /N drops. Quoted text is only a prompt and never part of the value. A
// backspace is echoed as back, blank, back, and takes the character out of the line, so "ab\bc"
// yields "ac".
TEST(Strings, LineFromTheKeyboard) {
    // The last case fixes the order of cut and trim: the last 2 characters of "a b " are "b ",
    // trimmed to "b". Trimming first would have left " b" to start from.
    expectRuns(
        {
            {.arguments = "ZE",
             .keys = test::keysOf("typed text\r"),
             .exitCode = 10,
             .value = "typed text",
             .output = "typed text\r\n\r"},
            {.arguments = "ZE 2",
             .keys = test::keysOf("abcdef\r"),
             .exitCode = 4,
             .value = "cdef",
             .output = "abcdef\r\n\r"},
            {.arguments = "ZE /W1",
             .keys = test::keysOf("x\r"),
             .exitCode = 120,
             .value = "x",
             .output = "x\r\n\r"},
            {.arguments = "ZE \"Name? \" /N",
             .keys = test::keysOf("ab\bc\r"),
             .exitCode = 2,
             .value = "ac",
             .output = "Name? ab\b \bc\r"},
            {.arguments = "ZE", .keys = test::keysOf("\r"), .output = "\r\n\r"},
            {.arguments = "ZE 2 /X /T",
             .keys = test::keysOf("a b \r"),
             .exitCode = 1,
             .value = "b",
             .output = "a b \r\n\r"},
        },
        test::oldValue);
}

// DOS takes at most 254 characters before the CR; the rest ring the bell.
TEST(Strings, LineOfMoreThan254Characters) {
    Pc pc;
    pc.setEnvironment({"v$$=0"}, 1024);
    // Of the 256 characters, 254 fit and the other two give the two bells in the output; the CR is
    // still accepted after them.
    pc.queueText(std::string(256, 'q') + "\r");
    EXPECT_EQ(pc.vok("ZE").exitCode, 254);
    EXPECT_EQ(pc.variable("VOK"), std::string(254, 'q'));
    EXPECT_EQ(pc.standardOutput, std::string(254, 'q') + "\a\a\r\n\r");
}

// Redirected input is read with one handle read: buffered input would wait for ever at its
// end. The line ends at CR, LF, Ctrl-Z or the end, and is echoed with a CR.
TEST(Strings, LineFromRedirectedStandardInput) {
    // Only the first line counts; what follows its end is neither echoed nor put in the value.
    // Empty input still gets the echoed CR, so the prompt case prints "? " and a CR.
    expectRuns(
        {
            {.arguments = "ZE 6",
             .standardInput = "first line\r\nsecond\r\n",
             .exitCode = 4,
             .value = "line",
             .output = "first line\r\n\r"},
            {.arguments = "ZE",
             .standardInput = "no line end",
             .exitCode = 11,
             .value = "no line end",
             .output = "no line end\r\n\r"},
            {.arguments = "ZE",
             .standardInput = "unix\nline\n",
             .exitCode = 4,
             .value = "unix",
             .output = "unix\r\n\r"},
            {.arguments = "ZE",
             .standardInput = "text\x1A",
             .exitCode = 4,
             .value = "text",
             .output = "text\r\n\r"},
            {.arguments = "ZE \"? \" /N", .standardInput = "", .output = "? \r"},
        },
        test::oldValue);
    Pc pc;
    pc.setEnvironment({"v$$=0"}, 1024);
    // With no line end in 300 characters, the length limit ends the line, at the same 254 as from
    // the keyboard.
    pc.setStandardInput(std::string(300, 'q'));
    EXPECT_EQ(pc.vok("ZE").exitCode, 254);
    EXPECT_EQ(pc.variable("VOK"), std::string(254, 'q'));
}

// A read that fails gives no line: an empty value and exit code 0, also on a run whose banner
// left the run counter's "0" in the result's text.
TEST(Strings, FailedReadFromStandardInput) {
    // The first case has a counter that can be raised, so no banner appears; the second has none,
    // which makes the banner due. The second also has text waiting, which must not show up in the
    // value or the echo.
    expectRuns({
        {.arguments = "ZE",
         .environment = {{"v$$=0", "VOK=old"}},
         .standardInputError = 5,
         .output = "\r\n\r"},
        {.arguments = "ZE",
         .environment = {{"VOK=old"}},
         .standardInput = "text\r\n",
         .standardInputError = 6,
         .output = test::banner + "\r\n\r"},
    });
}

// A NUL ends the line as a CR does: nothing behind it reaches the environment.
TEST(Strings, NulEndsTheLineFromStandardInput) {
    using namespace std::string_literals;
    // What an empty result leaves: the counter raised from 0 to 1, and VOK removed rather than set
    // to nothing.
    const std::vector<std::string> kept = {"PATH=C:\\DOS", "KEEP=1", "v$$=1"};
    // The line read, echoed up to its NUL, and the whole environment afterwards.
    auto line = [](std::string input, std::optional<std::string> value, std::vector<std::string> after) {
        // The whole list is compared, not just VOK, because environment strings end at a NUL:
        // bytes copied from behind one would appear as further variables, and two NULs in a row
        // would cut the list short.
        return test::RunCase{.arguments = "ZE",
                             .environment = {{"PATH=C:\\DOS", "KEEP=1", "v$$=0", "VOK=old"}},
                             .standardInput = input,
                             .exitCode = static_cast<uint8_t>(value ? value->size() : 0),
                             .value = value,
                             .environmentAfter = after,
                             .output = value.value_or("") + "\r\n\r"};
    };
    // The s suffix keeps the embedded NULs; a plain literal turned into a string would stop at the
    // first one.
    test::expectRuns({
        line("a\0b\r\n"s, "a", {"PATH=C:\\DOS", "KEEP=1", "v$$=1", "VOK=a"}),
        line("a\0\0b\r\n"s, "a", {"PATH=C:\\DOS", "KEEP=1", "v$$=1", "VOK=a"}),
        line("\0KEEP=2\r\n"s, std::nullopt, kept),
        line("\0PATH=C:\\EVIL\r\n"s, std::nullopt, kept),
    });
}

// # gives the position of the match counted from 1, or 0 for none, and /X takes the last match
// instead of the first. #E gives the text before the match, or with /X the text after it. Without
// a search text both give the string's length. A match at the very edge gives #E an empty value,
// while no match gives "0".
TEST(Strings, Search) {
    // /W5 skips 5 characters before searching, so the first "o" found is at 8; #E's text starts
    // there too, which is why /W2 yields "ll" and not "hell". With /X the skip counts from the end
    // and limits where a match may start, not where it ends: /W1 on "abcabc" still finds "bc" at
    // 5, while /W4 falls back to 2. /H changes only the value, so position 23 reads "17" but exits
    // with 23.
    expectRuns(
        {
            {.arguments = "# \"hello world\"", .exitCode = 11, .value = "11"},
            {.arguments = "# \"hello world\" o", .exitCode = 5, .value = "5"},
            {.arguments = "# \"hello world\" o /X", .exitCode = 8, .value = "8"},
            {.arguments = "# \"hello world\" o /W5", .exitCode = 8, .value = "8"},
            {.arguments = "# \"hello world\" o /W5 /X", .exitCode = 5, .value = "5"},
            {.arguments = "# \"hello world\" wor", .exitCode = 7, .value = "7"},
            {.arguments = "# \"hello world\" xyz", .value = "0"},
            {.arguments = "# \"hello world\" O", .value = "0"},
            {.arguments = "# \"hello world\" 'o w'", .exitCode = 5, .value = "5"},
            {.arguments = "#E \"hello world\" o", .exitCode = 4, .value = "hell"},
            {.arguments = "#E \"hello world\" o /X", .exitCode = 3, .value = "rld"},
            {.arguments = "#E \"hello world\" o /W2", .exitCode = 2, .value = "ll"},
            {.arguments = "#E \"hello world\" o /W5 /X", .exitCode = 6, .value = " world"},
            {.arguments = "#E \"C:\\DOS\\FILE.TXT\" \\ /X", .exitCode = 8, .value = "FILE.TXT"},
            {.arguments = "#E \"C:\\DOS\\FILE.TXT\" \\", .exitCode = 2, .value = "C:"},
            {.arguments = "#E \"abc\" a"},
            {.arguments = "#E \"abc\" c /X"},
            {.arguments = "#E \"hello world\" xyz", .value = "0"},
            {.arguments = "#E \"hello world\"", .exitCode = 11, .value = "11"},
            {.arguments = "#E \" ab x\" x /T", .exitCode = 2, .value = "ab"},
            {.arguments = "# \"abcabc\" bc /X /W1", .exitCode = 5, .value = "5"},
            {.arguments = "# \"abcabc\" bc /X /W4", .exitCode = 2, .value = "2"},
            {.arguments = "# \"abc\" c /W3", .value = "0"},
            {.arguments = "# \"hello\" l /W65535", .value = "0"},
            {.arguments = "# \"abc\" abcd", .value = "0"},
            {.arguments = "# \"abc\" abc", .exitCode = 1, .value = "1"},
            {.arguments = "# \"abc\" c\"",
             .value = "0"},  // the closing quote behind the string is not part of it
            {.arguments = "# \"abc\" 'c\" '", .value = "0"},
            {.arguments = "# \"\" a", .value = "0"},
            {.arguments = "# a", .value = "0"},
            {.arguments = "# \"hello world\" o /H /X", .exitCode = 8, .value = "8"},
            {.arguments = "# \"hello world hello world hello\" d /X /H", .exitCode = 23, .value = "17"},
        },
        test::oldValue);
}

}  // namespace
