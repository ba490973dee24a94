// Z, ZE, # and #E: cutting, variables, a line from standard input, and the search.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vok_run.h"

namespace {

using test::Pc;

struct Case {
    const char* arguments;
    std::optional<std::string> value;  // nullopt: no variable
    uint8_t exitCode;
};

void expectCases(const Case* begin, const Case* end, Pc& pc) {
    for (const Case* c = begin; c != end; ++c) {
        sim::RunResult r = pc.vok(c->arguments);
        EXPECT_TRUE(r.terminated) << c->arguments;
        EXPECT_EQ(r.exitCode, c->exitCode) << c->arguments;
        EXPECT_EQ(pc.variable("VOK"), c->value) << c->arguments;
        EXPECT_EQ(pc.standardError, "") << c->arguments;
    }
}

TEST(Strings, CutTheQuotedString) {
    const Case cases[] = {
        {"Z \"hello world\"", "hello world", 11},
        {"Z \"hello world\" 6", "world", 5},
        {"Z \"hello world\" 6 /X", " world", 6},
        {"Z \"hello world\" 6 /W2", "wo", 2},
        {"Z \"hello world\" 0 /W3", "hel", 3},
        {"Z \"hello world\" 11", std::nullopt, 0},
        {"Z \"hello world\" 12", std::nullopt, 0},
        {"Z \"hello world\" /W1", "h", 104},
        {"Z \"hello world\" /W1 /A", "104", 104},
        {"Z \"  ab  \" /T", "ab", 2},
        {"Z \"  ab  \" /TL", "ab  ", 4},
        {"Z \"  ab  \" /TR", "  ab", 4},
        {"Z \"abc\" /X", std::nullopt, 0},
        {"Z \"abc\" 2 /X /W1", "b", 98},
        {"Z \"abc\" $1", "bc", 2},
        {"Z \"abc\" #\x01", "bc", 2},
        {"Z \"a\" /W1 /H /A", "61", 97},
        {"Z \" \" /W1 /T", std::nullopt, 0},  // the trim leaves nothing: no character code
        {"Z", std::nullopt, 0},
        {"Z \"\"", std::nullopt, 0},
    };
    Pc pc;
    pc.setEnvironment({"VOK=old", "v$$=0"});
    expectCases(std::begin(cases), std::end(cases), pc);
}

TEST(Strings, VariableValues) {
    const Case cases[] = {
        {"Z \"&PATH\"", "C:\\DOS;C:\\BIN", 13},
        {"Z \"&PATH\" 6 /X", "C:\\BIN", 6},
        {"Z \"&path\"", std::nullopt, 0},
        {"Z \"&PAT\"", std::nullopt, 0},
        {"Z \"&COMSPEC\"", "C:\\COMMAND.COM", 14},
        {"Z \"&EMPTY\"", std::nullopt, 0},
        {"Z \"&LAST\" 1", "z", 1},
        {"Z \"&\"", std::nullopt, 0},
    };
    Pc pc;
    pc.setEnvironment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\BIN", "v$$=0", "EMPTY=", "LAST=yz"});
    expectCases(std::begin(cases), std::end(cases), pc);
}

TEST(Strings, PrimaryVariableIsCopiedIntoTheParent) {
    Pc pc;
    pc.setPrimaryEnvironment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\PRIMARY"});
    pc.useSecondaryShell({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\SECOND", "v$$=0"});
    EXPECT_EQ(pc.vok("Z \"&PATH\" /M").exitCode, 10);
    EXPECT_EQ(pc.variable("VOK"), "C:\\PRIMARY");
    EXPECT_EQ(pc.primaryEnvironment(), (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\PRIMARY"}));
    EXPECT_EQ(pc.vok("Z \"&PATH\"").exitCode, 9);
    EXPECT_EQ(pc.variable("VOK"), "C:\\SECOND");
}

TEST(Strings, LongVariableGivesItsFirst255Characters) {
    std::string value;
    for (int i = 0; i < 300; ++i)
        value += static_cast<char>('a' + i % 26);
    Pc pc;
    pc.setEnvironment({"v$$=0", "LONG=" + value}, 1024);
    EXPECT_EQ(pc.vok("Z \"&LONG\"").exitCode, 255);
    EXPECT_EQ(pc.variable("VOK"), value.substr(0, 255));
    EXPECT_EQ(pc.vok("Z \"&LONG\" 250").exitCode, 5);
    EXPECT_EQ(pc.variable("VOK"), value.substr(250, 5));
}

TEST(Strings, VariableInABlockWithoutEnd) {
    Pc pc;
    pc.setParentEnvironmentBytes({'v', '$', '$', '=', '0', 0, 'A', '=', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, 16);
    sim::RunResult r = pc.vok("Z \"&A\"");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.standardError, test::outOfEnvironment);
}

struct LineCase {
    const char* arguments;
    const char* typed;
    std::optional<std::string> value;
    uint8_t exitCode;
    const char* output;
};

TEST(Strings, LineFromTheKeyboard) {
    const LineCase cases[] = {
        {"ZE", "typed text\r", "typed text", 10, "typed text\r\n\r"},
        {"ZE 2", "abcdef\r", "cdef", 4, "abcdef\r\n\r"},
        {"ZE /W1", "x\r", "x", 120, "x\r\n\r"},
        {"ZE \"Name? \" /N", "ab\bc\r", "ac", 2, "Name? ab\b \bc\r"},
        {"ZE", "\r", std::nullopt, 0, "\r\n\r"},
        {"ZE 2 /X /T", "a b \r", "b", 1, "a b \r\n\r"},
    };
    for (const LineCase& c : cases) {
        Pc pc;
        pc.queueText(c.typed);
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), c.value) << c.arguments;
        EXPECT_EQ(pc.standardOutput, c.output) << c.arguments;
    }
}

// DOS takes at most 254 characters before the CR; the rest ring the bell.
TEST(Strings, LineOfMoreThan254Characters) {
    Pc pc;
    pc.setEnvironment({"v$$=0"}, 1024);
    pc.queueText(std::string(256, 'q') + "\r");
    EXPECT_EQ(pc.vok("ZE").exitCode, 254);
    EXPECT_EQ(pc.variable("VOK"), std::string(254, 'q'));
    EXPECT_EQ(pc.standardOutput, std::string(254, 'q') + "\a\a\r\n\r");
}

// Redirected input is read with one handle read: buffered input would wait for ever at its
// end. The line ends at CR, LF, Ctrl-Z or the end, and is echoed with a CR.
TEST(Strings, LineFromRedirectedStandardInput) {
    const LineCase cases[] = {
        {"ZE 6", "first line\r\nsecond\r\n", "line", 4, "first line\r\n\r"},
        {"ZE", "no line end", "no line end", 11, "no line end\r\n\r"},
        {"ZE", "unix\nline\n", "unix", 4, "unix\r\n\r"},
        {"ZE", "text\x1A", "text", 4, "text\r\n\r"},
        {"ZE \"? \" /N", "", std::nullopt, 0, "? \r"},
    };
    for (const LineCase& c : cases) {
        Pc pc;
        pc.setStandardInput(c.typed);
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), c.value) << c.arguments;
        EXPECT_EQ(pc.standardOutput, c.output) << c.arguments;
    }
    Pc pc;
    pc.setEnvironment({"v$$=0"}, 1024);
    pc.setStandardInput(std::string(300, 'q'));
    EXPECT_EQ(pc.vok("ZE").exitCode, 254);
    EXPECT_EQ(pc.variable("VOK"), std::string(254, 'q'));
}

// A NUL ends the line as a CR does: nothing behind it reaches the environment.
TEST(Strings, NulEndsTheLineFromStandardInput) {
    using namespace std::string_literals;
    struct NulLine {
        std::string input;
        uint8_t exitCode;
        std::vector<std::string> after;
    };
    const std::vector<std::string> kept = {"PATH=C:\\DOS", "KEEP=1", "v$$=1"};
    const NulLine cases[] = {
        {"a\0b\r\n"s, 1, {"PATH=C:\\DOS", "KEEP=1", "v$$=1", "VOK=a"}},
        {"a\0\0b\r\n"s, 1, {"PATH=C:\\DOS", "KEEP=1", "v$$=1", "VOK=a"}},
        {"\0KEEP=2\r\n"s, 0, kept},
        {"\0PATH=C:\\EVIL\r\n"s, 0, kept},
    };
    for (const NulLine& c : cases) {
        Pc pc;
        pc.setEnvironment({"PATH=C:\\DOS", "KEEP=1", "v$$=0", "VOK=old"});
        pc.setStandardInput(c.input);
        EXPECT_EQ(pc.vok("ZE").exitCode, c.exitCode);
        EXPECT_EQ(pc.environment(), c.after);
        EXPECT_EQ(pc.standardOutput, (c.exitCode ? "a" : "") + std::string("\r\n\r"));
    }
}

TEST(Strings, Search) {
    const Case cases[] = {
        {"# \"hello world\"", "11", 11},
        {"# \"hello world\" o", "5", 5},
        {"# \"hello world\" o /X", "8", 8},
        {"# \"hello world\" o /W5", "8", 8},
        {"# \"hello world\" o /W5 /X", "5", 5},
        {"# \"hello world\" wor", "7", 7},
        {"# \"hello world\" xyz", "0", 0},
        {"# \"hello world\" O", "0", 0},
        {"# \"hello world\" 'o w'", "5", 5},
        {"#E \"hello world\" o", "hell", 4},
        {"#E \"hello world\" o /X", "rld", 3},
        {"#E \"hello world\" o /W2", "ll", 2},
        {"#E \"hello world\" o /W5 /X", " world", 6},
        {"#E \"C:\\DOS\\FILE.TXT\" \\ /X", "FILE.TXT", 8},
        {"#E \"C:\\DOS\\FILE.TXT\" \\", "C:", 2},
        {"#E \"abc\" a", std::nullopt, 0},
        {"#E \"abc\" c /X", std::nullopt, 0},
        {"#E \"hello world\" xyz", "0", 0},
        {"#E \"hello world\"", "11", 11},
        {"#E \" ab x\" x /T", "ab", 2},
        {"# \"abcabc\" bc /X /W1", "5", 5},
        {"# \"abcabc\" bc /X /W4", "2", 2},
        {"# \"abc\" c /W3", "0", 0},
        {"# \"hello\" l /W65535", "0", 0},
        {"# \"abc\" abcd", "0", 0},
        {"# \"abc\" abc", "1", 1},
        {"# \"abc\" c\"", "0", 0},   // the closing quote behind the string is not part of it
        {"# \"abc\" 'c\" '", "0", 0},
        {"# \"\" a", "0", 0},
        {"# a", "0", 0},
        {"# \"hello world\" o /H /X", "8", 8},
        {"# \"hello world hello world hello\" d /X /H", "17", 23},
    };
    Pc pc;
    expectCases(std::begin(cases), std::end(cases), pc);
}

}  // namespace
