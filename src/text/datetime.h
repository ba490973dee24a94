// The date and time: the H command and the field formatter that F's file dates share.
#pragma once

#include <stdint.h>

namespace vok {

struct DateTime {
    uint16_t year;
    uint8_t month, day;
    uint8_t weekday;  // 0 Sunday to 6 Saturday
    uint8_t hour, minute, second, hundredths;
};

// Where the formatter starts.
enum class DateTimeEntry : uint8_t {
    clock,         // H: from the day of the week on; the time fields read the DOS clock
    afterWeekday,  // a file's date and time as given; the caller raises the code to at least 2
};

// The fields that the code selects (1 day of the week, 2 day, 4 month, 8 year, 16 hour,
// 32 minute, 64 second, 128 odd/even, 256 hundredths, 512 two-digit year), in the order of
// the country's date format. Number form: the first of them as the value, and as the exit
// code (a four-digit year less 1900; with 128 modulo 2). Text form (extendedMode): the
// quoted prefix and all of them with the country's separators; the exit code is the
// country code. Leaves the value in the result buffer and gives the exit code.
uint8_t formatDateTime(uint16_t code, DateTime& when, DateTimeEntry entry);

// Seconds from now to the time of day hhmm (the next one; at most 18 hours' worth when the
// difference in minutes exceeds 65535 seconds); 0 when hhmm is the current minute.
uint16_t secondsUntil(uint16_t hhmm, const DateTime& now);

// H and HE: the date and time by the code, or with /C the packed DOS date.
uint8_t dateTimeCommand();

}  // namespace vok
