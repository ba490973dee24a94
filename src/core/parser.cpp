#include "core/parser.h"

#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint8_t doubleQuote = '"';
constexpr uint8_t singleQuote = '\'';
constexpr uint8_t slash = '/';

bool isBlankOrTab(uint8_t c) { return c == blank || c == tab; }

bool endsPlainArgument(uint8_t c) { return isBlankOrTab(c) || c == slash || c == carriageReturn; }

bool isDecimalDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// /V's name as the store takes it: at most the tail less "/V" and one character in front.
uint8_t variableNameText[commandTailCapacity - 1];

int hexDigitValue(uint8_t c) {
    if (isDecimalDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The flags the switch letters that do nothing else set, A to Z: an output flag with
// outputTable, else local flags.
constexpr uint8_t outputTable = 0x80;
static_assert(localFlag::k == outputTable, "/K, the local flag in that bit, stays in the switch");
struct SwitchFlags {
    uint8_t of[26];
};
constexpr SwitchFlags switchFlags = [] {
    SwitchFlags t{};
    t.of['B' - 'A'] = localFlag::flush;
    t.of['H' - 'A'] = outputTable | outputFlag::hex;
    t.of['L' - 'A'] = outputTable | outputFlag::lowerCase;
    t.of['M' - 'A'] = localFlag::m;
    t.of['N' - 'A'] = localFlag::n;
    t.of['R' - 'A'] = outputTable | outputFlag::returnCode;
    t.of['U' - 'A'] = outputTable | outputFlag::upperCase;
    t.of['X' - 'A'] = localFlag::x;
    return t;
}();

// The run's command, which context shows.
CommandContext command;

// The scan of one tail into command: the word's flags and the position of the next character.
struct Scan {
    uint8_t word;
    uint16_t position;

    uint8_t at(uint16_t i) const { return tailAt(i); }
    __attribute__((always_inline)) uint8_t next() const { return tailAt(position); }

    // An argument from start up to end; a NUL ends its text as the CR ends the tail, so that
    // no NUL from the tail reaches a prompt, a result or the environment.
    void record(Argument& argument, uint16_t start, uint16_t end) {
        argument.present = true;
        argument.start = static_cast<uint8_t>(start);
        argument.length = lengthBeforeNul(command.commandTail + start, static_cast<uint16_t>(end - start));
    }

    // The number right after a switch letter; the scan continues after it. A /W without a
    // number (or with 0) means "no limit" for the words whose row says so.
    uint16_t switchNumber(uint8_t letter) {
        ParsedNumber number = parseNumber(position);
        position = number.next;
        if (letter == 'W' && number.value == 0 && (word & wordFlag::noLimitWait)) return 0xFFFF;
        return number.value;
    }

    // The single-quoted argument: up to the next single quote that is not doubled, or the CR.
    void singleQuoted() {
        uint16_t start = position + 1;
        uint16_t end = start;
        for (;;) {
            uint8_t c = at(end);
            if (c == carriageReturn) break;
            if (c == singleQuote) {
                if (at(end + 1) != singleQuote) break;
                end += 2;
                continue;
            }
            ++end;
        }
        record(command.plainArg, start, end);
        if (word & wordFlag::execWords) {
            uint8_t* words[] = {&command.argsWord1, &command.argsWord2};
            unsigned count = 0;
            for (uint16_t i = start; i < start + command.plainArg.length && count < 2; ++i) {
                if (at(i) != blank && (i == start || at(i - 1) == blank))
                    *words[count++] = static_cast<uint8_t>(i);
            }
        }
        position = at(end) == singleQuote ? end + 1 : end;
    }

    // A double quote without a closing one before the CR is no quoted argument: it becomes the
    // start of the plain argument, which then runs, quote included, up to the next blank, tab,
    // slash or CR like any plain argument.
    bool doubleQuoted() {
        uint16_t close = position + 1;
        while (at(close) != doubleQuote) {
            if (at(close) == carriageReturn) return false;
            ++close;
        }
        record(command.quotedArg, position + 1, close);
        position = close + 1;
        return true;
    }

    // /V: the name runs to "=", CR, NUL, blank or slash and is upper-cased unless /V&; the
    // character that ends it stands for the "=" of varName. Gives false when the scan ends.
    bool variableName() {
        if (next() == '&') {
            command.localFlags |= localFlag::keepCase;
            ++position;
        }
        uint16_t start = position;
        uint8_t length = 0;
        for (;; ++position) {
            uint8_t c = next();
            if (c == '=' || c == carriageReturn || c == 0 || c == blank || c == slash) break;
            variableNameText[length++] = command.hasLocal(localFlag::keepCase) ? c : toUpperBlank(c);
        }
        if (position == start) return true;
        if (position >= commandTailCapacity) return false;  // no CR in the buffer: no room for "="
        bool atEnd = next() == carriageReturn;
        variableNameText[length++] = '=';
        command.varName = variableNameText;
        command.varNameLength = length;
        ++position;
        return !atEnd;
    }

    void trim() {
        uint8_t c = next();
        uint8_t flags = outputFlag::trimLeading | outputFlag::trimTrailing;
        if (c == '-' || c == 'L' || c == 'l') {
            flags = outputFlag::trimLeading;
        } else if (c == '+' || c == 'R' || c == 'r') {
            flags = outputFlag::trimTrailing;
        } else if (c != 'B' && c != 'b') {
            command.outputFlags |= flags;
            return;  // not consumed: read again as a switch character
        }
        ++position;
        command.outputFlags |= flags;
    }

    // Switch letters, one character at a time, from the first slash on.
    void switches() {
        for (;;) {
            uint8_t c = next();
            if (c == carriageReturn) return;
            ++position;
            if (c == slash || c == blank) continue;
            uint8_t letter = toUpperBlank(c);
            switch (letter) {
                case 'A': {
                    command.attributeValue = 0xFF;
                    uint16_t n = switchNumber(letter);
                    if (n != 0) command.attributeValue = static_cast<uint8_t>(n);
                    break;
                }
                case 'C': command.localFlags &= ~localFlag::breakAllowed; break;
                case 'E':
                    command.keyboardFunctionBase = 0x10;
                    command.localFlags |= localFlag::e | localFlag::x;
                    break;
                case 'K': command.localFlags |= localFlag::k; break;
                case 'S':
                    command.soundLevel = static_cast<uint8_t>(switchNumber(letter));
                    command.outputFlags |= outputFlag::soundGiven;
                    break;
                case 'T': trim(); break;
                case 'V':
                    if (!variableName()) return;
                    break;
                case 'W': command.waitValue = switchNumber(letter); break;
                default:
                    if (letter >= 'A' && letter <= 'Z') {
                        const uint8_t bits = switchFlags.of[letter - 'A'];
                        if (bits & outputTable)
                            command.outputFlags |= static_cast<uint8_t>(bits & ~outputTable);
                        else
                            command.localFlags |= bits;
                    }
                    break;
            }
        }
    }

    void tail() {
        for (;;) {
            while (isBlankOrTab(next()))
                ++position;
            if (next() != doubleQuote || !doubleQuoted()) break;
        }
        uint8_t c = next();
        if (c == carriageReturn) return;
        if (c == singleQuote) {
            singleQuoted();
        } else {
            uint16_t begin = position;
            while (!endsPlainArgument(next()))
                ++position;
            record(command.plainArg, begin, position);
        }
        while (next() != slash) {
            if (next() == carriageReturn) return;
            ++position;
        }
        switches();
    }
};

}  // namespace

uint8_t tailAt(uint16_t at) { return at < commandTailCapacity ? command.commandTail[at] : carriageReturn; }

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

const CommandContext& context = command;

void parseOwnCommand(uint8_t wordFlags) {
    parseCommandTail(platform::ownPsp() + platform::psp::tailText, wordFlags);
}

void resetCommand(CommandContext& parsed) {
    static constexpr CommandContext fresh{};
    parsed = fresh;
}

void parseCommandTail(const uint8_t* tail, uint8_t wordFlags) {
    resetCommand(command);
    command.commandTail = tail;
    command.extendedMode = (wordFlags & wordFlag::extended) != 0;
    Scan scan{wordFlags, static_cast<uint16_t>(wordFlags & wordFlag::startMask)};
    scan.tail();
}

}  // namespace vok
