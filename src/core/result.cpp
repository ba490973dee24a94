/*
 * Builds the run's result text in one shared buffer and reduces numbers to exit codes that fit a
 * byte. Number and character setters empty the buffer first; appending writes at length from the
 * first cell, so it belongs before a trim that moves start. Trimming and case changes work in
 * place, as the context's output flags choose.
 */
#include "core/result.h"

#include "core/context.h"
#include "core/parser.h"
#include "platform/platform.h"

namespace vok {

ResultBuffer result;

namespace {

constexpr uint8_t textCapacity = sizeof result.text;

bool isResultBlank(uint8_t c) { return c == blank || c == altBlank; }

// Digits come out lowest first and are copied back in reverse. The test after the first round lets
// 0 give one digit; a full buffer drops the low digits.
void appendHex(uint32_t value) {
    uint8_t digits[8];
    uint8_t count = 0;
    do {
        uint8_t digit = value & 0xF;
        digits[count++] = static_cast<uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value >>= 4;
    } while (value != 0);
    while (count > 0 && result.length < textCapacity)
        result.text[result.length++] = digits[--count];
}

// The tenth is taken before the cap, so 2559 gives 255 and 1000 gives 100.
uint8_t capFull(uint32_t value, bool tenths) {
    if (tenths) value /= 10;
    return value > 255 ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

void clearResult() {
    result.length = 0;
    result.start = 0;
}

uint32_t setResultNumber(uint32_t value) {
    clearResult();
    appendResultNumber(value);
    return value;
}

void appendResultNumber(uint32_t value) {
    if (context.hasOutput(outputFlag::hex)) {
        appendHex(value);
    } else {
        appendResultDecimal(value);
    }
}

void appendResultDecimal(uint32_t value) {
    if (value >= 655360) {
        if (result.length < textCapacity) result.text[result.length++] = '*';
    } else {
        // Below 655360 the value's tenth fits 16 bits: one 32-bit division for the last digit,
        // 16-bit ones for the rest (the remainders in 16 bits, as they lie below 10).
        uint8_t digits[6];
        uint8_t count = 0;
        uint16_t rest = static_cast<uint16_t>(value / 10);
        // Only the low halves are subtracted, and the cast to a byte drops the borrow: for 65537
        // rest is 6553, and 1 - 65530 leaves 7 in the low byte.
        digits[count++] =
            static_cast<uint8_t>('0' + static_cast<uint16_t>(value) - static_cast<uint16_t>(rest * 10u));
        while (rest != 0) {
            digits[count++] = static_cast<uint8_t>('0' + rest % 10);
            rest /= 10;
        }
        while (count > 0 && result.length < textCapacity)
            result.text[result.length++] = digits[--count];
    }
}

uint8_t numberResult(uint8_t value) {
    setResultNumber(value);
    return value;
}

uint8_t emptyResult() {
    clearResult();
    return 0;
}

void setResultCharacter(uint8_t character) {
    clearResult();
    result.text[0] = character;
    result.length = 1;
}

void appendResultHex(uint32_t value) { appendHex(value); }

void setResultText(uint16_t segment, uint16_t offset, uint16_t count) {
    // start is kept, so only the cells from it on are room; the cap also makes count fit length.
    uint16_t room = static_cast<uint16_t>(textCapacity - result.start);
    if (count > room) count = room;
    for (uint16_t i = 0; i < count; ++i)
        result.text[result.start + i] = platform::peekByte(segment, static_cast<uint16_t>(offset + i));
    result.length = static_cast<uint8_t>(count);
}

void setResultTextFromQuoted(uint16_t offset, uint16_t count) {
    const uint16_t quoted = platform::ownOffset(context.text(context.quotedArg));
    setResultText(platform::ownSegment(), static_cast<uint16_t>(quoted + offset), count);
}

uint8_t trimResult() {
    if (context.hasOutput(outputFlag::trimLeading)) {
        // Only start moves, no character does: " ab " trimmed at both ends has start 1 and length
        // 2. Blanks alone end at length 0, which stops both loops.
        while (result.length > 0 && isResultBlank(result.text[result.start])) {
            ++result.start;
            --result.length;
        }
    }
    if (context.hasOutput(outputFlag::trimTrailing)) {
        while (result.length > 0 && isResultBlank(result.text[result.start + result.length - 1]))
            --result.length;
    }
    return result.length;
}

void applyCaseToResult() {
    // applyCase lowers whenever upperCase is off, so without this test a result with neither flag
    // would be lowered.
    if ((context.outputFlags & (outputFlag::upperCase | outputFlag::lowerCase)) == 0) return;
    for (uint8_t i = 0; i < result.length; ++i)
        result.text[result.start + i] = applyCase(result.text[result.start + i]);
}

uint8_t applyCase(uint8_t c) {
    if (context.hasOutput(outputFlag::upperCase)) return toUpperBlank(c);
    if (c == altBlank) return blank;
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 'a');
    return c;
}

uint8_t scaleExitCode(uint32_t value, uint16_t defaultDivisor) {
    uint16_t divisor = defaultDivisor;
    bool tenths = context.extendedMode != 0;
    // A non-zero waitValue replaces the default divisor and switches the tenth off.
    if (context.waitValue != 0) {
        divisor = context.waitValue;
        tenths = false;
    }
    if (divisor != 0) {
        // A high word that reaches the divisor means a quotient of at least 65536, above 255 even
        // after the tenth.
        if ((value >> 16) >= divisor) return 255;
        value /= divisor;
    }
    return capFull(value, tenths);
}

uint8_t capExitCode(uint16_t value) { return capFull(value, context.extendedMode != 0); }

}  // namespace vok
