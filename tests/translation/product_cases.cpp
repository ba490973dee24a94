// See product_cases.h.
#include "product_cases.h"

#include "case_platform.h"
#include "cases.h"
#include "core/context.h"
#include "core/datetime.h"
#include "core/parser.h"
#include "core/result.h"
#include "platform/platform.h"
#include "text/arithmetic.h"
#include "text/datetime.h"
#include "text/strings.h"

namespace {

// The tail into the PSP as DOS puts it there, then parsed as the program parses its own.
void parse(const uint8_t* text, uint8_t flags) {
    uint8_t* psp = platform::ownPsp();
    uint8_t n = 0;
    // At most commandTailCapacity characters are taken, and a tail that fills it gets no carriage
    // return. The count at 80h leaves the carriage return out: "AB" gives 2 there, then A, B and
    // the carriage return from 81h.
    for (; text[n] != 0 && n < vok::commandTailCapacity; ++n)
        psp[0x81 + n] = text[n];
    if (n < vok::commandTailCapacity) psp[0x81 + n] = vok::carriageReturn;
    psp[0x80] = n;
    vok::parseOwnCommand(flags);
}

// Low byte first on any machine: 1234h goes out as 34h, 12h. Gives the place behind the word, so
// calls can be chained.
uint8_t* putWord(uint8_t* out, uint16_t value) {
    *out++ = static_cast<uint8_t>(value);
    *out++ = static_cast<uint8_t>(value >> 8);
    return out;
}

uint8_t* putArgument(uint8_t* out, const vok::Argument& argument) {
    *out++ = argument.present;
    *out++ = argument.start;
    return putWord(out, argument.length);
}

// Reads the global result, so the command must have run before. Writes three bytes more than the
// text's length.
uint16_t putOutcome(uint8_t exitCode, uint8_t* out) {
    uint8_t* at = out;
    *at++ = exitCode;
    *at++ = vok::result.length;
    for (uint8_t i = 0; i < vok::result.length; ++i)
        *at++ = vok::result.text[vok::result.start + i];
    *at++ = vok::result.parentBlock;
    return static_cast<uint16_t>(at - out);
}

}  // namespace

extern "C" {

CASE uint16_t case_parse(const uint8_t* text, uint8_t flags, uint8_t* out) {
    parse(text, flags);
    const vok::CommandContext& c = vok::context;
    // The order of the writes is the output's layout: 21 fixed bytes, then the variable's name, so
    // a three-letter name gives 24.
    uint8_t* at = out;
    *at++ = c.extendedMode;
    at = putArgument(at, c.quotedArg);
    at = putArgument(at, c.plainArg);
    *at++ = c.argsWord1;
    *at++ = c.argsWord2;
    at = putWord(at, c.waitValue);
    *at++ = c.soundLevel;
    *at++ = c.attributeValue;
    *at++ = c.keyboardFunctionBase;
    *at++ = c.localFlags;
    *at++ = c.outputFlags;
    at = putWord(at, vok::plainArgNumber());
    *at++ = c.varNameLength;
    for (uint8_t i = 0; i < c.varNameLength; ++i)
        *at++ = c.varName[i];
    return static_cast<uint16_t>(at - out);
}

CASE uint16_t case_command(uint8_t which, const uint8_t* text, uint8_t flags, uint8_t* out) {
    parse(text, flags);
    // The result is global; without this, a command that leaves it alone would report the previous
    // case's.
    vok::clearResult();
    // Any value other than R or Z runs the third command, not # alone.
    uint8_t code = which == 'R'   ? vok::arithmeticCommand()
                   : which == 'Z' ? vok::stringCommand()
                                  : vok::inStringCommand();
    return putOutcome(code, out);
}

CASE uint16_t case_date(const uint8_t* text, uint8_t flags, uint16_t date, uint16_t time, uint16_t code,
                        uint8_t order, uint8_t* out) {
    parse(text, flags);
    // Global too and not reset afterwards, so each case sets it before formatting.
    caseDateOrder = order;
    vok::DateTime when = vok::unpackFileDateTime(date, time);
    return putOutcome(vok::formatDateTime(code, when, vok::DateTimeEntry::afterWeekday), out);
}

CASE uint16_t case_seconds_until(uint16_t hhmm, uint8_t hour, uint8_t minute, uint8_t second) {
    // The date is fixed; only the time of day varies between cases.
    const vok::DateTime now{1995, 5, 7, 0, hour, minute, second, 0};
    return vok::secondsUntil(hhmm, now);
}

}  // extern "C"
