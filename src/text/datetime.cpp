#include "text/datetime.h"

#include "core/context.h"
#include "core/parser.h"
#include "core/result.h"
#include "input/keys.h"
#include "platform/platform.h"

namespace vok {

namespace {

namespace field {
constexpr uint16_t weekday = 1;
constexpr uint16_t day = 2;
constexpr uint16_t month = 4;
constexpr uint16_t year = 8;
constexpr uint16_t hour = 16;
constexpr uint16_t minute = 32;
constexpr uint16_t second = 64;
constexpr uint16_t parity = 128;
constexpr uint16_t hundredths = 256;
constexpr uint16_t shortYear = 512;
}  // namespace field

constexpr uint8_t noSeparator = 0;

// The date fields by the country's order: month-day-year, day-month-year, year-month-day.
constexpr uint8_t dateOrders[3][3] = {
    {field::month, field::day, field::year},
    {field::day, field::month, field::year},
    {field::year, field::month, field::day},
};

struct Layout {
    uint8_t order = 0;
    uint8_t dateSeparator = '-';
    uint8_t timeSeparator = ':';
};

// One formatting call.
bool textForm;
bool fieldPut;
bool hasPrefix;
uint16_t fieldValue;

void dos(platform::Registers& regs) { platform::interrupt(0x21, regs); }

void readDate(DateTime& when) {
    platform::Registers regs;
    regs.ax = 0x2A00;
    dos(regs);
    when.year = regs.cx;
    when.month = regs.dh();
    when.day = regs.dl();
    when.weekday = regs.al();
}

void readTime(DateTime& when) {
    platform::Registers regs;
    regs.ax = 0x2C00;
    dos(regs);
    when.hour = regs.ch();
    when.minute = regs.cl();
    when.second = regs.dh();
    when.hundredths = regs.dl();
}

// INT 21h 3800h: the current country's date order and separators. Gives the country code,
// or DOS's error code with the defaults left in force. A zero separator byte (DOS 2 has no
// separators in its record) keeps the default, so that no zero byte reaches the value.
uint8_t fetchCountry(Layout& layout) {
    uint8_t record[34] = {};
    platform::Registers regs;
    regs.ax = 0x3800;
    platform::interruptWithBuffer(0x21, regs, record);
    if (regs.carry()) return regs.al();
    if (record[0] <= 2) layout.order = record[0];
    if (record[0x0B] != 0) layout.dateSeparator = record[0x0B];
    if (record[0x0D] != 0) layout.timeSeparator = record[0x0D];
    return regs.bl();
}

// The number form ends at its first field; the text form takes them all.
bool wantsMore() { return textForm || !fieldPut; }

// Puts out one field with the separator in front of it.
void putField(uint16_t value, uint8_t separator) {
    if (!wantsMore()) return;
    if (!textForm) {
        setResultNumber(value);
        fieldValue = value;
        fieldPut = true;
        return;
    }
    if (fieldPut) {
        if (separator != noSeparator) result.text[result.length++] = separator;
    } else if (!hasPrefix) {
        separator = noSeparator;
    }
    fieldPut = true;
    uint8_t at = result.length;
    appendResultNumber(value);
    if (result.length == at + 1) {
        bool zero = context.attributeValue == 0xFF || (separator != noSeparator && separator != blank);
        result.text[at + 1] = result.text[at];
        result.text[at] = zero ? '0' : blank;
        ++result.length;
    }
}

uint8_t finish(uint16_t code, uint8_t countryCode) {
    if (textForm) {
        trimResult();
        return countryCode;
    }
    if (!fieldPut) return 0;
    uint16_t value = fieldValue;
    if (value >= 1900) value = static_cast<uint16_t>(value - 1900);
    if (code & field::parity) value &= 1;
    return static_cast<uint8_t>(value);
}

// The wait before the report: /W seconds, or with /X until the time of day hhmm. The quoted
// argument is its prompt, so it is no prefix afterwards.
void waitBeforeReport() {
    uint16_t seconds = context.waitValue;
    if (context.hasLocal(localFlag::x)) {
        DateTime now;
        readTime(now);
        seconds = secondsUntil(context.waitValue, now);
    }
    const Argument keys = context.plainArg;
    context.plainArg = {};  // every key ends the wait
    if (seconds != 0) {
        // As the C command with that time limit: the prompt, the /K countdown, the echo in the
        // number form and the line break. The key itself is dropped.
        const uint16_t limit = context.waitValue;
        context.waitValue = seconds;
        singleKeyInput();
        context.waitValue = limit;
    }
    context.plainArg = keys;
    context.quotedArg = {};
}

}  // namespace

uint8_t formatDateTime(uint16_t code, DateTime& when, DateTimeEntry entry) {
    textForm = context.extendedMode != 0;
    fieldPut = false;
    clearResult();
    if (textForm) setResultTextFromQuoted(0, context.quotedArg.length);
    hasPrefix = result.length != 0;

    if (entry == DateTimeEntry::clock && (code == 0 || (code & field::weekday))) {
        putField(when.weekday, noSeparator);
        if (code == 0 || !wantsMore()) return finish(code, 0);
    }

    Layout layout;
    const uint8_t countryCode = fetchCountry(layout);
    if (context.hasOutput(outputFlag::soundGiven)) {
        uint8_t s = context.soundLevel;
        if (s & 4) {
            layout.dateSeparator = layout.timeSeparator = noSeparator;
            context.attributeValue = 0xFF;
            s = static_cast<uint8_t>(s - 4);
        }
        if (s <= 2) layout.order = s;
    }

    for (uint8_t place : dateOrders[layout.order]) {
        uint16_t value = place == field::day ? when.day : when.month;
        bool selected = (code & place) != 0;
        if (place == field::year) {
            selected = (code & (field::year | field::shortYear)) != 0;
            value = (code & field::shortYear) ? when.year % 100 : when.year;
        }
        if (selected) putField(value, layout.dateSeparator);
    }

    const bool hundredthsWanted = !textForm && (code & field::hundredths);
    if (wantsMore() && ((code & (field::hour | field::minute | field::second)) || hundredthsWanted)) {
        if (entry == DateTimeEntry::clock) readTime(when);
        if (code & field::hour) putField(when.hour, blank);
        if (code & field::minute) putField(when.minute, layout.timeSeparator);
        if (code & field::second) putField(when.second, layout.timeSeparator);
        if (hundredthsWanted) putField(when.hundredths, noSeparator);
    }
    return finish(code, countryCode);
}

uint16_t secondsUntil(uint16_t hhmm, const DateTime& now) {
    uint16_t target = static_cast<uint16_t>(static_cast<uint8_t>(hhmm / 100) * 60 + hhmm % 100);
    const uint16_t current = static_cast<uint16_t>(now.hour * 60 + now.minute);
    if (target < current) target = static_cast<uint16_t>(target + 1440);
    const uint16_t minutes = static_cast<uint16_t>(target - current);
    if (minutes == 0) return 0;        // the time has come
    if (minutes > 1092) return 64800;  // beyond 65535 seconds: 18 hours
    return static_cast<uint16_t>(minutes * 60 - now.second);
}

uint8_t dateTimeCommand() {
    if (context.waitValue != 0) waitBeforeReport();
    const uint16_t code = plainArgNumber();
    DateTime when;
    readDate(when);
    if (!context.hasLocal(localFlag::breakAllowed)) {  // /C: the packed DOS date
        setResultNumber(static_cast<uint16_t>((when.year - 1980) * 512 + when.month * 32 + when.day));
        return when.day;
    }
    return formatDateTime(code, when, DateTimeEntry::clock);
}

}  // namespace vok
