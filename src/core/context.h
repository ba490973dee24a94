// The parsed command of one run.
#pragma once

#include <stdint.h>

namespace vok {

constexpr uint8_t carriageReturn = 0x0D;
constexpr uint8_t lineFeed = 0x0A;
constexpr uint8_t bell = 0x07;
constexpr uint8_t tab = 0x09;
constexpr uint8_t blank = 0x20;
constexpr uint8_t altBlank = 0xFF;  // Alt-255, which stands for a blank
constexpr uint8_t noPosition = 0xFF;

namespace localFlag {
constexpr uint8_t breakAllowed = 0x01;  // cleared by /C
constexpr uint8_t x = 0x02;             // /X and /E
constexpr uint8_t n = 0x04;             // /N
constexpr uint8_t m = 0x08;             // /M
constexpr uint8_t flush = 0x10;         // /B: the run empties the keyboard buffer first
constexpr uint8_t e = 0x20;             // /E
constexpr uint8_t keepCase = 0x40;      // /V&
constexpr uint8_t k = 0x80;             // /K
}  // namespace localFlag

// What a command word's row tells the parser and the run: where its arguments start (column
// 0, 2 or 3 of the tail) and how its switches and its value are taken.
namespace wordFlag {
constexpr uint8_t startMask = 0x03;
constexpr uint8_t extended = 0x04;         // the E form: extendedMode
constexpr uint8_t noLimitWait = 0x08;      // /W without a number, or /W0, means "no limit"
constexpr uint8_t execWords = 0x10;        // the first two words of the single-quoted argument
constexpr uint8_t plainStore = 0x20;       // stored without the trace check, silently when it does not fit
constexpr uint8_t hasExtendedForm = 0x40;  // dispatch only: the word with E behind the letter
}  // namespace wordFlag

namespace outputFlag {
constexpr uint8_t trimLeading = 0x01;
constexpr uint8_t trimTrailing = 0x02;
constexpr uint8_t upperCase = 0x04;
constexpr uint8_t lowerCase = 0x08;
constexpr uint8_t hex = 0x10;
constexpr uint8_t returnCode = 0x20;
constexpr uint8_t soundGiven = 0x40;
}  // namespace outputFlag

// An argument: a view into the command tail (positions count from 0 at the first character
// after the length byte).
struct Argument {
    bool present = false;
    uint8_t start = 0;
    uint16_t length = 0;
};

inline constexpr uint8_t defaultVarName[] = {'V', 'O', 'K', '='};

// What the parser makes of the command tail: the one way a command reads its arguments, the
// tail among them. Only the parser writes it, and it writes nothing into the tail (only X,
// once it has read its arguments, builds its child's tail over the tail's bytes: see
// system/exec.cpp).
struct CommandContext {
    const uint8_t* commandTail = nullptr;  // the tail the arguments are views into
    uint8_t extendedMode = 0;
    Argument quotedArg;
    Argument plainArg;
    uint8_t argsWord1 = noPosition;  // X only: first characters of the first two words
    uint8_t argsWord2 = noPosition;  // of the single-quoted argument
    uint16_t waitValue = 0;
    uint8_t soundLevel = 1;
    uint8_t attributeValue = 0;
    uint8_t keyboardFunctionBase = 0;
    uint8_t localFlags = localFlag::breakAllowed;
    uint8_t outputFlags = 0;
    uint8_t varNameLength = sizeof defaultVarName;
    const uint8_t* varName = defaultVarName;  // the target variable's name with its "="

    // A plain argument of length 0 (a slash right after the command word, or '') counts as
    // none. Only W tells the two apart: there any argument, even an empty one, asks for the
    // warm or cold report instead of a restart.
    bool hasPlainArg() const { return plainArg.length != 0; }
    // An argument's first character in the tail.
    const uint8_t* text(const Argument& argument) const { return commandTail + argument.start; }
    bool hasLocal(uint8_t flag) const { return (localFlags & flag) != 0; }
    bool hasOutput(uint8_t flag) const { return (outputFlags & flag) != 0; }
};

// The command of this run, as the parser gave it.
extern const CommandContext& context;

}  // namespace vok
