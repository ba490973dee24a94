#include "core/datetime.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/parser.h"
#include "core/result.h"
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
bool zeroFill;  // a one-digit field gets a 0 in front, else a blank where no separator stands
uint16_t fieldValue;

}  // namespace

void readDate(DateTime& when) {
    const platform::Registers& regs = systemCall(0x21, 0x2A00);
    when.year = regs.cx;
    when.month = regs.dh();
    when.day = regs.dl();
    when.weekday = regs.al();
}

void readTime(DateTime& when) {
    const platform::Registers& regs = systemCall(0x21, 0x2C00);
    when.hour = regs.ch();
    when.minute = regs.cl();
    when.second = regs.dh();
    when.hundredths = regs.dl();
}

namespace {

// INT 21h 3800h: the current country's date order and separators. Gives the country code,
// or DOS's error code with the defaults left in force. A zero separator byte (DOS 2 has no
// separators in its record) keeps the default, so that no zero byte reaches the value.
uint8_t fetchCountry(Layout& layout) {
    uint8_t record[34] = {};
    platform::Registers& regs = clearedRegisters();
    regs.ax = 0x3800;
    callWithBuffer(record);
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
        bool zero = zeroFill || (separator != noSeparator && separator != blank);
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

}  // namespace

uint8_t formatDateTime(uint16_t code, DateTime& when, DateTimeEntry entry, bool prefixed) {
    textForm = context.extendedMode != 0;
    fieldPut = false;
    zeroFill = context.attributeValue == 0xFF;
    clearResult();
    if (textForm && prefixed) setResultTextFromQuoted(0, context.quotedArg.length);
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
            zeroFill = true;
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

DateTime unpackFileDateTime(uint16_t date, uint16_t time) {
    return {static_cast<uint16_t>(1980 + (date >> 9)), static_cast<uint8_t>((date >> 5) & 0x0F),
            static_cast<uint8_t>(date & 0x1F),         0,
            static_cast<uint8_t>(time >> 11),          static_cast<uint8_t>((time >> 5) & 0x3F),
            static_cast<uint8_t>(2 * (time & 0x1F)),   0};
}

}  // namespace vok
