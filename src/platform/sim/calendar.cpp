// DOS's date, its time of day as the BIOS tick count gives it, and the country record of the
// current country (34 bytes from DOS 3 on; DOS 2's has 32 and no separators).
#include "platform/sim/calendar.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace sim {

using platform::carryFlag;
using platform::pair;
using platform::Registers;

namespace {

constexpr double ticksPerDay = 0x1800B0;
// One tick is 65536 counts of the 1193180 Hz timer, about 5.4925 hundredths of a second, so a
// whole day of ticks comes to just under hundredthsPerDay.
constexpr double hundredthsPerTick = 65536.0 * 100 / 1193180;
constexpr uint32_t hundredthsPerDay = 8640000;

// The month indexes the table, so it must be 1 to 12: setDate tests it before it calls, and
// takeMidnight keeps it in range.
uint8_t daysIn(uint16_t year, uint8_t month) {
    static const uint8_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return static_cast<uint8_t>(month == 2 && leap ? 29 : days[month - 1]);
}

}  // namespace

// January and February count with the year before, which puts the leap day at the end of the
// counted year. For 1 January 1980 y is 1979, the sum is 1979 + 494 - 19 + 4 + 0 + 1 = 2459, and
// the remainder by 7 is 2, a Tuesday.
uint8_t Calendar::dayOfWeek(uint16_t year, uint8_t month, uint8_t day) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = month < 3 ? year - 1 : year;
    return static_cast<uint8_t>((y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7);
}

bool Calendar::setDate(uint16_t year, uint8_t month, uint8_t day) {
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month))
        return false;
    year_ = year;
    month_ = month;
    day_ = day;
    return true;
}

bool Calendar::setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
    if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return false;
    uint32_t total = ((hour * 60u + minute) * 60u + second) * 100u + hundredths;
    // The fraction of a tick is kept, since a tick spans more than five hundredths: 01:02:03.04 is
    // 372304 hundredths, and 2Ch splits the same number back into its fields.
    clock_.setTicks(total / hundredthsPerTick);
    return true;
}

// The flag holds no count, so several midnights between two calls move the date by one day, and a
// flag that INT 1Ah has already taken does not move it at all.
void Calendar::takeMidnight() {
    if (clock_.takeMidnightFlag() == 0) return;
    if (++day_ <= daysIn(year_, month_)) return;
    day_ = 1;
    if (++month_ <= 12) return;
    month_ = 1;
    ++year_;
}

void Calendar::countryInformation(Registers& regs, void* buffer) {
    if (regs.al() != 0 || regs.dx == 0xFFFF) notImplemented(0x21, regs);  // another country, or set
    if (country_.error != 0) {
        regs.ax = country_.error;
        setFlag(regs, carryFlag, true);
        return;
    }
    const bool dos2 = (dos_.versionWord() & 0xFF) < 3;
    // Each separator is a string with its closing zero, and the bytes not listed stay zero.
    uint8_t record[34] = {country_.dateOrder, 0, '$', 0, 0, 0, 0, ',', 0, '.', 0,
                          country_.dateSeparator, 0, country_.timeSeparator, 0, 0, 2, 1};
    if (dos2) {
        const uint8_t old[] = {country_.dateOrder, 0, '$', 0, ',', 0, '.', 0};
        std::fill(std::begin(record), std::end(record), 0);
        std::copy(std::begin(old), std::end(old), record);
    }
    const size_t size = dos2 ? 32 : 34;
    for (size_t i = 0; i < size; ++i) {
        if (buffer != nullptr) {
            static_cast<uint8_t*>(buffer)[i] = record[i];
        } else {
            memory_.set(regs.ds, static_cast<uint16_t>(regs.dx + i), record[i], Writer::program);
        }
    }
    if (!dos2) regs.bx = country_.code;
    setFlag(regs, carryFlag, false);
}

void Calendar::interrupt(uint8_t number, Registers& regs, void* buffer) {
    switch (regs.ah()) {
        case 0x2A:
            takeMidnight();
            regs.cx = year_;
            regs.dx = pair(month_, day_);
            setLow(regs.ax, dayOfWeek(year_, month_, day_));
            break;
        case 0x2B: setLow(regs.ax, setDate(regs.cx, regs.dh(), regs.dl()) ? 0 : 0xFF); break;
        case 0x2C: {
            clock_.poll();
            // The poll may itself cross midnight, so the flag is taken after it and the date moves
            // with the time just read.
            takeMidnight();
            double ticks = std::fmod(clock_.ticks(), ticksPerDay);
            // The small addend keeps a product that rounding left a hair below a whole hundredth
            // from being floored to the one before.
            auto hundredths = static_cast<uint32_t>(std::floor(ticks * hundredthsPerTick + 1e-6));
            if (hundredths >= hundredthsPerDay) hundredths = hundredthsPerDay - 1;  // the day's last tick
            regs.cx = pair(static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60));
            regs.dx = pair(static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100));
            break;
        }
        case 0x2D: setLow(regs.ax, setTime(regs.ch(), regs.cl(), regs.dh(), regs.dl()) ? 0 : 0xFF); break;
        case 0x38:
            if ((dos_.versionWord() & 0xFF) == 0) {
                setLow(regs.ax, 0);  // DOS 1
                break;
            }
            countryInformation(regs, buffer);
            break;
        default: notImplemented(number, regs);
    }
}

}  // namespace sim
