// The H command.
#pragma once

#include <stdint.h>

#include "core/datetime.h"

namespace vok {

// Seconds from now to the time of day hhmm (the next one; at most 18 hours' worth when the
// difference in minutes exceeds 65535 seconds); 0 when hhmm is the current minute.
uint16_t secondsUntil(uint16_t hhmm, const DateTime& now);

// H and HE: the date and time by the code, or with /C the packed DOS date.
uint8_t dateTimeCommand();

}  // namespace vok
