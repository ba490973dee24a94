#include "core/parser.h"

#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint8_t doubleQuote = '"';
constexpr uint8_t singleQuote = '\'';
constexpr uint8_t slash = '/';

bool isBlankOrTab(uint8_t c) { return c == blank || c == tab; }

bool endsPlainArgument(uint8_t c) { return isBlankOrTab(c) || c == slash || c == carriageReturn; }

bool isDecimalDigit(uint8_t c) { return c >= '0' && c <= '9'; }

int hexDigitValue(uint8_t c) {
    if (isDecimalDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Scan state: the position of the next character.
uint16_t position;

// An argument from start up to end; a NUL ends its text as the CR ends the tail, so that no
// NUL from the tail reaches a prompt, a result or the environment.
void recordArgument(Argument& argument, uint16_t start, uint16_t end) {
    argument.present = true;
    argument.start = static_cast<uint8_t>(start);
    argument.length = lengthBeforeNul(commandTail() + start, static_cast<uint16_t>(end - start));
}

// The number right after a switch letter; the scan continues after it. Under C, S, N and W a
// /W without a number (or with 0) means "no limit".
uint16_t switchNumber(uint8_t letter) {
    ParsedNumber number = parseNumber(position);
    position = number.next;
    if (letter == 'W' && number.value == 0) {
        uint8_t command = context.commandLetter;
        if (command == 'C' || command == 'S' || command == 'N' || command == 'W') return 0xFFFF;
    }
    return number.value;
}

// The single-quoted argument: up to the next single quote that is not doubled, or the CR.
void parseSingleQuoted() {
    uint16_t start = position + 1;
    uint16_t end = start;
    for (;;) {
        uint8_t c = tailAt(end);
        if (c == carriageReturn) break;
        if (c == singleQuote) {
            if (tailAt(end + 1) != singleQuote) break;
            end += 2;
            continue;
        }
        ++end;
    }
    recordArgument(context.plainArg, start, end);
    if (context.commandLetter == 'X') {
        uint8_t* words[] = {&context.argsWord1, &context.argsWord2};
        unsigned found = 0;
        for (uint16_t i = start; i < start + context.plainArg.length && found < 2; ++i) {
            if (tailAt(i) != blank && (i == start || tailAt(i - 1) == blank))
                *words[found++] = static_cast<uint8_t>(i);
        }
    }
    position = tailAt(end) == singleQuote ? end + 1 : end;
}

// A double quote without a closing one before the CR is no quoted argument: it becomes the
// start of the plain argument, which then runs, quote included, up to the next blank, tab,
// slash or CR like any plain argument.
bool parseDoubleQuoted() {
    uint16_t close = position + 1;
    while (tailAt(close) != doubleQuote) {
        if (tailAt(close) == carriageReturn) return false;
        ++close;
    }
    recordArgument(context.quotedArg, position + 1, close);
    position = close + 1;
    return true;
}

// /V: the name runs to "=", CR, NUL, blank or slash and is upper-cased in place unless /V&.
// The character that ends it becomes the "=" of varName. Gives false when the scan ends.
bool parseVariableName() {
    uint8_t* tail = commandTail();
    if (tailAt(position) == '&') {
        context.localFlags |= localFlag::keepCase;
        ++position;
    }
    uint16_t start = position;
    for (;;) {
        uint8_t c = tailAt(position);
        if (c == '=' || c == carriageReturn || c == 0 || c == blank || c == slash) break;
        if (!context.hasLocal(localFlag::keepCase)) tail[position] = toUpperBlank(c);
        ++position;
    }
    if (position == start) return true;
    if (position >= commandTailCapacity) return false;  // no CR in the buffer: no room for "="
    bool atEnd = tailAt(position) == carriageReturn;
    tail[position] = '=';
    context.varName = tail + start;
    context.varNameLength = static_cast<uint8_t>(position - start + 1);
    ++position;
    return !atEnd;
}

void parseTrim() {
    uint8_t c = tailAt(position);
    uint8_t flags = outputFlag::trimLeading | outputFlag::trimTrailing;
    if (c == '-' || c == 'L' || c == 'l') {
        flags = outputFlag::trimLeading;
    } else if (c == '+' || c == 'R' || c == 'r') {
        flags = outputFlag::trimTrailing;
    } else if (c != 'B' && c != 'b') {
        context.outputFlags |= flags;
        return;  // not consumed: read again as a switch character
    }
    ++position;
    context.outputFlags |= flags;
}

void flushKeyboard() {
    platform::Registers regs;
    regs.ax = 0x0C00;
    platform::interrupt(0x21, regs);
}

// Switch letters, one character at a time, from the first slash on.
void parseSwitches() {
    for (;;) {
        uint8_t c = tailAt(position);
        if (c == carriageReturn) return;
        ++position;
        if (c == slash || c == blank) continue;
        uint8_t letter = toUpperBlank(c);
        switch (letter) {
            case 'A': {
                context.attributeValue = 0xFF;
                uint16_t n = switchNumber(letter);
                if (n != 0) context.attributeValue = static_cast<uint8_t>(n);
                break;
            }
            case 'B': flushKeyboard(); break;
            case 'C': context.localFlags &= ~localFlag::breakAllowed; break;
            case 'E':
                context.keyboardFunctionBase = 0x10;
                context.localFlags |= localFlag::e | localFlag::x;
                break;
            case 'H': context.outputFlags |= outputFlag::hex; break;
            case 'K': context.localFlags |= localFlag::k; break;
            case 'L': context.outputFlags |= outputFlag::lowerCase; break;
            case 'M': context.localFlags |= localFlag::m; break;
            case 'N': context.localFlags |= localFlag::n; break;
            case 'R': context.outputFlags |= outputFlag::returnCode; break;
            case 'S':
                context.soundLevel = static_cast<uint8_t>(switchNumber(letter));
                context.outputFlags |= outputFlag::soundGiven;
                break;
            case 'T': parseTrim(); break;
            case 'U': context.outputFlags |= outputFlag::upperCase; break;
            case 'V':
                if (!parseVariableName()) return;
                break;
            case 'W': context.waitValue = switchNumber(letter); break;
            case 'X': context.localFlags |= localFlag::x; break;
            default: break;
        }
    }
}

}  // namespace

uint8_t* commandTail() { return platform::ownPsp() + 0x81; }

uint8_t tailAt(uint16_t at) { return at < commandTailCapacity ? commandTail()[at] : carriageReturn; }

uint8_t toUpperBlank(uint8_t c) {
    if (c == blank) return altBlank;
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
    return c;
}

ParsedNumber parseHexNumber(uint16_t at) {
    uint16_t value = 0;
    for (int digit; (digit = hexDigitValue(tailAt(at))) >= 0; ++at)
        value = static_cast<uint16_t>(value * 16 + digit);
    return {value, at};
}

ParsedNumber parseNumber(uint16_t at) {
    uint8_t c = tailAt(at);
    uint16_t value = 0;
    if (c == '#') {
        uint8_t code = tailAt(at + 1);
        return {code, static_cast<uint16_t>(code == carriageReturn ? at + 1 : at + 2)};
    }
    if (c == '$') return parseHexNumber(at + 1);
    for (; isDecimalDigit(tailAt(at)); ++at)
        value = static_cast<uint16_t>(value * 10 + (tailAt(at) - '0'));
    return {value, at};
}

// Out of line: inlined into its callers it costs more bytes than the calls.
__attribute__((noinline)) uint16_t lengthBeforeNul(const uint8_t* text, uint16_t count) {
    uint16_t length = 0;
    while (length < count && text[length] != 0)
        ++length;
    return length;
}

uint16_t plainArgNumber() {
    if (!context.hasPlainArg()) return 0;
    return parseNumber(context.plainArg.start).value;
}

void parseCommandTail(uint16_t start) {
    position = start;
    for (;;) {
        while (isBlankOrTab(tailAt(position)))
            ++position;
        if (tailAt(position) != doubleQuote || !parseDoubleQuoted()) break;
    }
    uint8_t c = tailAt(position);
    if (c == carriageReturn) return;
    if (c == singleQuote) {
        parseSingleQuoted();
    } else {
        uint16_t begin = position;
        while (!endsPlainArgument(tailAt(position)))
            ++position;
        recordArgument(context.plainArg, begin, position);
    }
    while (tailAt(position) != slash) {
        if (tailAt(position) == carriageReturn) return;
        ++position;
    }
    parseSwitches();
}

}  // namespace vok
