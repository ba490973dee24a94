// The pattern characters of S: what each admits and how it stores it.
#include <gtest/gtest.h>

#include "input/string_input.h"

namespace {

TEST(Pattern, EachCharacterClass) {
    struct Case {
        uint8_t pattern;
        const char* typed;   // characters tried, in order
        const char* stored;  // what each becomes; "\x01" marks a refusal
    };
    const Case cases[] = {
        {'9', "05a /", "05\x01\x01\x01"},
        {'a', "AzZa5@[`{", "AzZa\x01\x01\x01\x01\x01"},
        {'A', "AzZa5@[`{", "AZZA\x01\x01\x01\x01\x01"},
        {'z', "Az5_ ", "Az5\x01\x01"},
        {'Z', "Az5_ ", "AZ5\x01\x01"},
        {'t', "aZ \x7F~", "aZ \x7F~"},
        {'T', "aZ \x7F~", "AZ\xFF\x7F~"},
        {0xFF, " a", "\xFF\x01"},
        {'-', "-_a", "-\x01\x01"},
        {'x', "xX", "x\x01"},  // a literal is case-sensitive
        {'+', "+9", "+\x01"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (const char* p = c.typed; *p != '\0'; ++p) {
            uint8_t stored = vok::patternAccepts(static_cast<uint8_t>(*p), c.pattern);
            got += stored == 0 ? '\x01' : static_cast<char>(stored);
        }
        EXPECT_EQ(got, c.stored) << "pattern " << c.pattern;
    }
}

}  // namespace
