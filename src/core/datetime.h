// The date and time: reading the DOS clock, the field formatter of H and of F's file dates,
// and DOS packed dates.
#pragma once

#include <stdint.h>

namespace vok {

struct DateTime {
    uint16_t year;
    uint8_t month, day;
    uint8_t weekday;  // 0 Sunday to 6 Saturday
    uint8_t hour, minute, second, hundredths;
};

// The DOS date (year, month, day, weekday) and time (hour to hundredths).
void readDate(DateTime& when);
void readTime(DateTime& when);

// Where the formatter starts.
enum class DateTimeEntry : uint8_t {
    clock,         // H: from the day of the week on; the time fields read the DOS clock
    afterWeekday,  // a file's date and time as given; the caller raises the code to at least 2
};

// The fields that the code selects (1 day of the week, 2 day, 4 month, 8 year, 16 hour,
// 32 minute, 64 second, 128 odd/even, 256 hundredths, 512 two-digit year), in the order of
// the country's date format. Number form: the first of them as the value, and as the exit
// code (a four-digit year less 1900; with 128 modulo 2). Text form (extendedMode): the
// quoted prefix unless told otherwise and all of them with the country's separators; the exit
// code is the country code. Leaves the value in the result buffer and gives the exit code.
uint8_t formatDateTime(uint16_t code, DateTime& when, DateTimeEntry entry, bool prefixed = true);

// The fields of a DOS packed date and time, as the date and time formatter takes them; the
// day of the week and the hundredths are 0.
DateTime unpackFileDateTime(uint16_t date, uint16_t time);

}  // namespace vok
