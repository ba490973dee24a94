// The seconds of a wait until a time of day (H /X).
#include <gtest/gtest.h>

#include "text/datetime.h"

namespace {

struct WaitCase {
    uint16_t hhmm;
    uint8_t hour, minute, second;
    uint16_t seconds;
};

TEST(SecondsUntil, TimeOfDay) {
    const WaitCase cases[] = {
        {1030, 10, 0, 0, 1800},
        {1030, 10, 0, 15, 1785},
        {930, 10, 0, 0, 64800},  // tomorrow, more than 18.2 hours away
        {1031, 10, 30, 15, 45},
        {1030, 10, 30, 0, 0},    // the current minute: the time has come
        {1030, 10, 30, 59, 0},
        {0, 23, 59, 30, 30},     // midnight
        {1812, 0, 0, 0, 65520},  // 1092 minutes: still within 16 bits
        {1812, 0, 0, 10, 65510},
        {1813, 0, 0, 0, 64800},  // 1093 minutes: 65580 seconds do not fit
        {2599, 0, 0, 0, 64800},  // 25:99 is 1599 minutes ahead
        {199, 0, 0, 0, 9540},    // 1:99 is 2:39
    };
    for (const WaitCase& c : cases) {
        vok::DateTime now{1995, 5, 7, 0, c.hour, c.minute, c.second, 0};
        EXPECT_EQ(vok::secondsUntil(c.hhmm, now), c.seconds) << c.hhmm << " at " << int(c.hour) << ":"
                                                             << int(c.minute) << ":" << int(c.second);
    }
}

}  // namespace
