// The platform under the differential tier's product cases, the same C++ on the host and on
// the 8086: the program's PSP is an array of its own, far memory is that PSP, and DOS knows
// one call, INT 21h 3800h, which answers with the date order the case sets.
#pragma once

#include <stdint.h>

extern "C" uint8_t caseDateOrder;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
