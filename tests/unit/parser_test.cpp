// The command-line parser, a function of the tail's bytes.
#include "core/parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "vok/commands.h"

namespace {

using vok::CommandContext;

// Feeds command tails to the parser and checks what it leaves in the global context. parse puts a
// blank and the command letter before the text and looks up the flags of that word's row;
// parseTail builds the raw buffer, runs the parser and copies the outcome into this struct. The
// arguments are offsets and lengths into the tail, which quoted and plain apply to the copied
// text. The buffer is gone once parseTail returns, so a test must use the copies in tail, name and
// number and not follow the pointers in context.
struct Parsed {
    CommandContext context;
    std::string tail;
    std::string name;  // the target variable's name with its "="
    uint16_t number;   // the plain argument read as a number, while the tail was there
    std::string quoted() const { return tail.substr(context.quotedArg.start, context.quotedArg.length); }
    std::string plain() const { return tail.substr(context.plainArg.start, context.plainArg.length); }
};

// Parses a tail as the program finds it: at most commandTailCapacity bytes, a CR behind them
// unless they fill the buffer.
Parsed parseTail(const std::string& text, uint8_t flags) {
    // The byte behind the capacity is a guard: it is filled with 0x5A, never receives text, and is
    // checked after the parse.
    uint8_t tail[vok::commandTailCapacity + 1];
    std::memset(tail, 0x5A, sizeof tail);
    std::memcpy(tail, text.data(), std::min(text.size(), sizeof tail - 1));
    // A text of exactly commandTailCapacity bytes gets no CR, which is how the full-buffer case
    // arises.
    if (text.size() < vok::commandTailCapacity) tail[text.size()] = vok::carriageReturn;
    Parsed p;
    vok::parseCommandTail(tail, flags);
    // The next parse overwrites the global context, so a test that holds two results needs its own
    // copy of each.
    p.context = vok::context;
    p.tail.assign(reinterpret_cast<const char*>(tail), vok::commandTailCapacity);
    p.name.assign(reinterpret_cast<const char*>(p.context.varName), p.context.varNameLength);
    EXPECT_EQ(p.context.commandTail, tail);
    // The call passes a position and no buffer, so it has to come while the tail just parsed still
    // exists.
    p.number = vok::parseNumber(p.context.plainArg.start).value;
    EXPECT_EQ(tail[vok::commandTailCapacity], 0x5A) << "the parser wrote behind the tail: " << text;
    // The copy was taken after the parse, so this comparison shows that reading the number left
    // the tail unchanged.
    EXPECT_EQ(std::memcmp(tail, p.tail.data(), p.tail.size()), 0);
    return p;
}

// Parses " <letter><rest>" as the row of that one-letter word takes it.
Parsed parse(char letter, const std::string& rest) {
    // The flags belong to the row of the word without a second letter; two-letter words go through
    // parseTail directly.
    return parseTail(std::string(" ") + letter + rest, vok::rowOf(static_cast<uint8_t>(letter), vok::blank).flags);
}

std::string varNameOf(char letter, const std::string& rest) { return parse(letter, rest).name; }

TEST(Parser, QuotedPlainAndSwitches) {
    Parsed p = parse('C', " \"Choose: \" ynq /U");
    EXPECT_TRUE(p.context.quotedArg.present);
    EXPECT_EQ(p.quoted(), "Choose: ");
    EXPECT_EQ(p.plain(), "ynq");
    EXPECT_TRUE(p.context.hasOutput(vok::outputFlag::upperCase));
}

TEST(Parser, QuotedAfterThePlainArgumentIsIgnored) {
    Parsed p = parse('C', " ynq \"text\"");
    EXPECT_FALSE(p.context.quotedArg.present);
    EXPECT_EQ(p.plain(), "ynq");
}

TEST(Parser, LastQuotedStringWins) {
    Parsed p = parse('S', " \"a\" \"b\"");
    EXPECT_EQ(p.quoted(), "b");
}

TEST(Parser, EmptyQuotedString) {
    Parsed p = parse('Z', " \"\" 3");
    EXPECT_TRUE(p.context.quotedArg.present);
    // An empty string is present with length 0, which keeps it apart from a missing one.
    EXPECT_EQ(p.context.quotedArg.length, 0);
    EXPECT_EQ(p.plain(), "3");
}

// An unclosed double quote starts the plain argument, quote included, up to the next
// separator; nothing is read past the CR.
TEST(Parser, UnclosedDoubleQuoteBecomesThePlainArgument) {
    // The argument ends at the blank; def is then skipped as text before the first slash, and /U
    // is still read as a switch.
    Parsed p = parse('Z', " \"abc def/U");
    EXPECT_FALSE(p.context.quotedArg.present);
    EXPECT_EQ(p.plain(), "\"abc");
    EXPECT_TRUE(p.context.hasOutput(vok::outputFlag::upperCase));
    Parsed q = parse('Z', " \"abc");
    EXPECT_EQ(q.plain(), "\"abc");
}

TEST(Parser, SingleQuotedArgumentKeepsDoubledQuotes) {
    Parsed p = parse('Z', " 'It''s' /U");
    // The argument is a stretch of the tail itself, so a doubled quote stays as two characters.
    EXPECT_EQ(p.plain(), "It''s");
    EXPECT_TRUE(p.context.hasOutput(vok::outputFlag::upperCase));
    // The slash lies inside the open quote and so belongs to the argument instead of starting a
    // switch.
    Parsed q = parse('Z', " 'a b/c");  // no closing quote: runs to the CR
    EXPECT_EQ(q.plain(), "a b/c");
}

TEST(Parser, ExecWordsInsideSingleQuotes) {
    Parsed p = parse('X', " \"C:\\P.EXE\" 'A: /S'");
    EXPECT_EQ(p.plain(), "A: /S");
    // The two positions are offsets into the tail where the argument's words begin. The row of X
    // asks for them; with Z the same text leaves noPosition.
    EXPECT_EQ(p.tail[p.context.argsWord1], 'A');
    EXPECT_EQ(p.tail[p.context.argsWord2], '/');
    Parsed other = parse('Z', " 'A: /S'");
    EXPECT_EQ(other.context.argsWord1, vok::noPosition);
}

TEST(Parser, PlainArgumentStartingWithSlashIsEmpty) {
    Parsed p = parse('C', " /U");
    // A slash where the argument would start makes it present and empty, while a tail of blanks
    // leaves it absent.
    EXPECT_TRUE(p.context.plainArg.present);
    EXPECT_EQ(p.context.plainArg.length, 0);
    Parsed none = parse('C', "   ");
    EXPECT_FALSE(none.context.plainArg.present);
}

TEST(Parser, TextBeforeTheFirstSlashIsSkipped) {
    // Once the plain argument 5 is taken, the rest up to the slash is dropped, a closed quoted
    // string included.
    Parsed p = parse('R', " 5 junk \"q\" /W3");
    EXPECT_EQ(p.plain(), "5");
    EXPECT_FALSE(p.context.quotedArg.present);
    EXPECT_EQ(p.context.waitValue, 3);
}

struct TrimCase {
    const char* switches;
    uint8_t flags;
};

TEST(Parser, TrimSwitches) {
    constexpr uint8_t l = vok::outputFlag::trimLeading, r = vok::outputFlag::trimTrailing;
    // T alone or with B trims both sides; L or - picks the leading side, R or + the trailing one,
    // in either letter case.
    const TrimCase cases[] = {{"/T", l | r}, {"/TB", l | r}, {"/Tb", l | r}, {"/TL", l}, {"/Tl", l},
                              {"/T-", l},    {"/TR", r},     {"/T+", r},     {"/Tr", r}};
    for (const TrimCase& c : cases) {
        Parsed p = parse('Z', std::string(" ") + c.switches);
        EXPECT_EQ(p.context.outputFlags, c.flags) << c.switches;
    }
    // U names no side, so T keeps its meaning of both sides and U is read as a switch of its own.
    Parsed tu = parse('Z', " /TU");
    EXPECT_EQ(tu.context.outputFlags, l | r | vok::outputFlag::upperCase);
}

struct NumberCase {
    char command;
    const char* switches;
    uint16_t wait;
    uint8_t attribute;
    uint8_t sound;
};

TEST(Parser, SwitchNumbers) {
    // The rows for R show the values left when a switch is not given: wait 0, attribute 0, sound
    // 1. A without a number or with 0 gives 0xFF, and 256 keeps its low byte, 0. W without a
    // number means 0xFFFF for C, S, N and W but 0 for R. Numbers wrap at 16 bits, so 65537 becomes
    // 1. After # the next byte is the value, and at the end of the tail that byte is the CR, 13.
    const NumberCase cases[] = {
        {'R', "/A", 0, 0xFF, 1},   {'R', "/A0", 0, 0xFF, 1},  {'R', "/A$1F", 0, 0x1F, 1},
        {'R', "/A31", 0, 0x1F, 1}, {'R', "/A256", 0, 0, 1},   {'R', "/S", 0, 0, 0},
        {'R', "/S36", 0, 0, 36},   {'C', "/W", 0xFFFF, 0, 1}, {'S', "/W0", 0xFFFF, 0, 1},
        {'N', "/W", 0xFFFF, 0, 1}, {'W', "/W", 0xFFFF, 0, 1}, {'R', "/W", 0, 0, 1},
        {'R', "/W#A", 65, 0, 1},   {'R', "/W$ff", 255, 0, 1}, {'R', "/W65537", 1, 0, 1},
        {'R', "/W-5", 0, 0, 1},    {'R', "/W#", 13, 0, 1},
    };
    for (const NumberCase& c : cases) {
        Parsed p = parse(c.command, std::string(" ") + c.switches);
        EXPECT_EQ(p.context.waitValue, c.wait) << c.command << c.switches;
        EXPECT_EQ(p.context.attributeValue, c.attribute) << c.command << c.switches;
        EXPECT_EQ(p.context.soundLevel, c.sound) << c.command << c.switches;
    }
    Parsed s = parse('R', " /S");
    // The flag records that S was given, apart from the level it sets.
    EXPECT_TRUE(s.context.hasOutput(vok::outputFlag::soundGiven));
    Parsed hash = parse('R', " /W#A");  // the A after # is the number, not a switch
    EXPECT_EQ(hash.context.attributeValue, 0);
}

TEST(Parser, LettersRunTogetherAndWordsAfterTheFirstSlash) {
    Parsed p = parse('C', " /NXV-=");
    EXPECT_TRUE(p.context.hasLocal(vok::localFlag::n));
    EXPECT_TRUE(p.context.hasLocal(vok::localFlag::x));
    // After the first slash a blank does not end the switches: the letters of hello are read one
    // by one and set flags as if they followed a slash.
    Parsed hello = parse('C', " /U hello");
    EXPECT_TRUE(hello.context.hasOutput(vok::outputFlag::hex));
    EXPECT_TRUE(hello.context.hasOutput(vok::outputFlag::lowerCase));
    EXPECT_TRUE(hello.context.hasLocal(vok::localFlag::e));
    EXPECT_TRUE(hello.context.hasLocal(vok::localFlag::x));
    EXPECT_EQ(hello.context.keyboardFunctionBase, 0x10);
    Parsed c = parse('C', " /C/K/M/R");
    EXPECT_FALSE(c.context.hasLocal(vok::localFlag::breakAllowed));
    EXPECT_TRUE(c.context.hasLocal(vok::localFlag::k));
    EXPECT_TRUE(c.context.hasLocal(vok::localFlag::m));
    EXPECT_TRUE(c.context.hasOutput(vok::outputFlag::returnCode));
    // Both case flags stay set; the parser does not choose between them.
    Parsed ul = parse('C', " /UL");
    EXPECT_TRUE(ul.context.hasOutput(vok::outputFlag::upperCase));
    EXPECT_TRUE(ul.context.hasOutput(vok::outputFlag::lowerCase));
}

TEST(Parser, VariableName) {
    // The name is upper-cased unless & comes first, and it ends at a blank, a slash or an equals
    // sign. When nothing is left, VOK is used. The stored name has its = appended in every case.
    EXPECT_EQ(varNameOf('R', " /Vresult"), "RESULT=");
    EXPECT_EQ(varNameOf('R', " /V&Mixed"), "Mixed=");
    EXPECT_EQ(varNameOf('R', " /V"), "VOK=");
    EXPECT_EQ(varNameOf('R', " /V="), "VOK=");
    EXPECT_EQ(varNameOf('R', " /V& /U"), "VOK=");
    EXPECT_EQ(varNameOf('R', " /V-"), "-=");
    EXPECT_EQ(varNameOf('R', " /Vab=cd"), "AB=");
    Parsed p = parse('R', " /Vname/U");
    EXPECT_TRUE(p.context.hasOutput(vok::outputFlag::upperCase));
    EXPECT_EQ(p.name, "NAME=");
    // Offset 3 is just behind " R ". The letters are still lower case here, so the upper-casing
    // did not happen in the tail.
    EXPECT_EQ(p.tail.substr(3, 8), "/Vname/U");  // the tail is left as it is
    EXPECT_EQ(varNameOf('R', " /V&ab cd"), "ab=");
}

// A tail without its CR: the name runs to the end of the buffer and no name is taken.
TEST(Parser, VariableNameAtTheEndOfAFullBuffer) {
    std::string text(vok::commandTailCapacity, 'N');
    // The first five bytes become the command and its switch; the N that fill the rest up to the
    // capacity run on with no CR to end them.
    text.replace(0, 5, " R /V");
    Parsed p = parseTail(text, vok::rowOf('R', vok::blank).flags);
    EXPECT_EQ(p.name, "VOK=");
    // The longest name a tail can hold.
    Parsed longest = parseTail("/V" + std::string(vok::commandTailCapacity - 3, 'n'), 0);
    // The two bytes of /V and capacity - 3 letters make capacity - 1 bytes, which leaves room for
    // just the CR.
    EXPECT_EQ(longest.name, std::string(vok::commandTailCapacity - 3, 'N') + "=");
}

TEST(Parser, ResetGivesTheDefaults) {
    CommandContext reset;
    std::memset(static_cast<void*>(&reset), 0x5A, sizeof reset);  // every field garbage
    vok::resetCommand(reset);
    const CommandContext fresh{};
    // The fields are listed by hand, so a field added to the context is checked only once it is
    // added here. The tail counts as null or not null, and the name as its distance from the
    // default name, so a pointer to an equal text elsewhere would fail.
    auto fields = [](const CommandContext& c) {
        return std::vector<long>{c.commandTail != nullptr, c.extendedMode,     c.quotedArg.present,
                                 c.quotedArg.start,        c.quotedArg.length, c.plainArg.present,
                                 c.plainArg.start,         c.plainArg.length,  c.argsWord1,
                                 c.argsWord2,              c.waitValue,        c.soundLevel,
                                 c.attributeValue,         c.keyboardFunctionBase, c.localFlags,
                                 c.outputFlags,            c.varNameLength,
                                 static_cast<long>(c.varName - vok::defaultVarName)};
    };
    EXPECT_EQ(fields(reset), fields(fresh));
}

TEST(Parser, BAsksForTheKeyboardFlush) {
    EXPECT_TRUE(parse('C', " /B").context.hasLocal(vok::localFlag::flush));
    EXPECT_FALSE(parse('C', " /U").context.hasLocal(vok::localFlag::flush));
}

TEST(Parser, TheRowSetsTheStartAndTheExtendedMode) {
    // The row's flags carry both where the arguments begin and the extended mode, so CE is parsed
    // from behind its second letter with the mode on.
    Parsed ce = parseTail(" CE \"x\" ab", vok::rowOf('C', 'E').flags);
    EXPECT_EQ(ce.context.extendedMode, 1);
    EXPECT_EQ(ce.quoted(), "x");
    // No blank is needed after the word: the argument starts right behind FP.
    Parsed fp = parseTail(" FPname", vok::rowOf('F', 'P').flags);
    EXPECT_EQ(fp.context.extendedMode, 0);
    EXPECT_EQ(fp.plain(), "name");
    // The row of two blanks has no word to skip, so the quoted string may start at the first byte
    // of the tail.
    Parsed echo = parseTail("\"hi\" /N", vok::rowOf(vok::blank, vok::blank).flags);
    EXPECT_EQ(echo.quoted(), "hi");
    EXPECT_TRUE(echo.context.hasLocal(vok::localFlag::n));
}

TEST(Parser, Numbers) {
    struct Case {
        const char* text;
        uint16_t value;
    };
    // Decimal and hexadecimal values keep their low 16 bits: 65536 and $10000 both give 0. Reading
    // stops at the first character that is no digit, so 12abc is 12 and abc is 0. After # even a
    // blank counts as the value, 32.
    const Case cases[] = {{"0", 0}, {"65535", 65535}, {"65536", 0}, {"65537", 1}, {"-5", 0},     {"$FF", 255},
                          {"$", 0}, {"$10000", 0},    {"#A", 65},   {"# ", 32},   {"12abc", 12}, {"abc", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(parse('R', std::string(" ") + c.text).number, c.value) << c.text;
    }
}

TEST(Parser, ToUpperBlank) {
    // Blank is the one input here that maps outside the letters; { follows z directly and, like
    // 0x84, must come back unchanged.
    EXPECT_EQ(vok::toUpperBlank(' '), 0xFF);
    EXPECT_EQ(vok::toUpperBlank('a'), 'A');
    EXPECT_EQ(vok::toUpperBlank('z'), 'Z');
    EXPECT_EQ(vok::toUpperBlank('A'), 'A');
    EXPECT_EQ(vok::toUpperBlank(0x84), 0x84);
    EXPECT_EQ(vok::toUpperBlank('{'), '{');
}

}  // namespace
